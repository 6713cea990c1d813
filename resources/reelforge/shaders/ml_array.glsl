// Person-mask strips: one draw per row of the model's output, the row's values passed inline.
// Strip i lies in the i-th band from the bottom of the target (NDC y = -1 upwards), so the strip
// that carries array row rows - 1 - i shows image row rows - 1 - i once y is flipped.

//@ vertex MLArrayDraw_vertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
uniform int vertexBuffer2;    // strip index
uniform int vertexBuffer3;    // number of strips (the mask's rows)
uniform float vertexBuffer4;  // height of the viewport in NDC units (2.0)
out vec2 uv;
void main() {
  float band = vertexBuffer4 / float(max(vertexBuffer3, 1));
  float y = -1.0 + (float(vertexBuffer2) + (position.y + 1.0) * 0.5) * band;
  uv = texCoord;
  gl_Position = vec4(position.x, -y, 0.0, 1.0);
}

//@ fragment MLArrayDraw_fragment
// The mask is coded in the colour channels (grey = person probability, opaque), because a mask
// movie is encoded without alpha and lossily: a grey level survives that, a binary alpha would not.
in vec2 uv;
uniform int fragmentBuffer0;  // columns of the row
layout(std140) uniform FragmentBuffer1 {
  vec4 rowValues[256];        // up to 1024 values of the row, four per vector
};
out vec4 color;
void main() {
  int columns = max(fragmentBuffer0, 1);
  int column = clamp(int(uv.x * float(columns)), 0, columns - 1);
  float p = clamp(rowValues[column / 4][column % 4], 0.0, 1.0);
  color = vec4(p, p, p, 1.0);
}
