// Copy, grey and lookup-table passes.
//
// Binding contract of every drawer: vertex buffer 0 holds the quad's positions and vertex
// buffer 1 its texture coordinates (attribute locations 0 and 1), fragment texture 0 is the
// input. Texture coordinate v = 0 is the top row of an image; the vertex function flips y once
// so that position y = +1 lands on the top row of the destination.

//@ vertex basic_vertex simplePass_vertex lookup_filter_vertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
void main() {
  uv = texCoord;
  gl_Position = vec4(position.x, -position.y, 0.0, 1.0);
}

//@ common fragment
in vec2 uv;
uniform sampler2D fragmentTexture0;
out vec4 color;

//@ fragment basic_fragment
void main() {
  color = texture(fragmentTexture0, uv);
}

//@ fragment simplePass_fragment
uniform int fragmentBuffer0;  // grey switch: 0 copies, 1 draws the luminance
void main() {
  vec4 c = texture(fragmentTexture0, uv);
  if (fragmentBuffer0 != 0) {
    // Rec. 709 luma weights, in integers so that every GPU rounds alike.
    uvec3 v = uvec3(c.rgb * 255.0 + 0.5);
    uint luma = (2126u * v.r + 7152u * v.g + 722u * v.b + 5000u) / 10000u;
    c.rgb = vec3(float(luma) / 255.0);
  }
  color = c;
}

//@ fragment lookup_filter_fragment
// The lookup image is 512 x 512: an 8 x 8 grid of 64 x 64 squares, square k holding blue k / 63,
// red growing to the right and green downwards inside each square. The two squares around the
// input's blue are read with bilinear taps and mixed by the blue fraction.
uniform sampler2D fragmentTexture1;  // lookup image
uniform float fragmentBuffer0;       // intensity
void main() {
  vec4 c = texture(fragmentTexture0, uv);
  float blue = c.b * 63.0;
  vec2 quad1;
  quad1.y = floor(floor(blue) / 8.0);
  quad1.x = floor(blue) - quad1.y * 8.0;
  vec2 quad2;
  quad2.y = floor(ceil(blue) / 8.0);
  quad2.x = ceil(blue) - quad2.y * 8.0;
  vec2 p1 = quad1 * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * c.rg;
  vec2 p2 = quad2 * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * c.rg;
  // The lookup image has one level: an explicit level spares the derivatives of dependent taps.
  vec4 graded = mix(textureLod(fragmentTexture1, p1, 0.0), textureLod(fragmentTexture1, p2, 0.0), fract(blue));
  color = mix(c, vec4(graded.rgb, c.a), fragmentBuffer0);
}
