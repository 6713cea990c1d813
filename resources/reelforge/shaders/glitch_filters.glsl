// The 19 glitch looks, glitch_filter_0 to glitch_filter_18.
//
// Fragment buffer 0 is the frame's time in milliseconds and fragment buffer 1 the strength
// (0.25 as the renderer sets it; A = 4 x strength scales every look, so A = 1 there). Every
// look is a pure function of the pixel, the time and the strength: the same time always draws
// the same frame. Random choices come from an integer hash of a time step and a pixel, band or
// block number, so they jump from step to step like a real signal fault.

//@ vertex glitch_filter_0_vertex glitch_filter_1_vertex glitch_filter_2_vertex glitch_filter_3_vertex glitch_filter_4_vertex glitch_filter_5_vertex glitch_filter_6_vertex glitch_filter_7_vertex glitch_filter_8_vertex glitch_filter_9_vertex glitch_filter_10_vertex glitch_filter_11_vertex glitch_filter_12_vertex glitch_filter_13_vertex glitch_filter_14_vertex glitch_filter_15_vertex glitch_filter_16_vertex glitch_filter_17_vertex glitch_filter_18_vertex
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
uniform float fragmentBuffer0;  // time in milliseconds
uniform float fragmentBuffer1;  // strength
out vec4 color;

const float TAU = 6.2831853;

uint hash(uint x) {
  x ^= x >> 16u;
  x *= 0x7feb352du;
  x ^= x >> 15u;
  x *= 0x846ca68bu;
  x ^= x >> 16u;
  return x;
}

// Uniform in [0, 1), from two non-negative integers.
float rand(uint a, uint b) {
  return float(hash(a ^ hash(b + 0x9e3779b9u)) >> 8u) / 16777216.0;
}

float timeMs() { return max(fragmentBuffer0, 0.0); }
float amount() { return fragmentBuffer1 * 4.0; }
uint timeStep(float periodMs) { return uint(floor(timeMs() / periodMs)); }
// Phase of a cycle in radians; the modulo keeps sin() exact for long times.
float cycle(float periodMs) { return mod(timeMs(), periodMs) / periodMs * TAU; }
vec4 tap(vec2 p) { return texture(fragmentTexture0, p); }

//@ fragment glitch_filter_0_fragment
// RGB split: red and blue slide apart horizontally, breathing.
void main() {
  float off = amount() * 0.012 * (1.0 + 0.5 * sin(cycle(2000.0)));
  vec4 c = tap(uv);
  color = vec4(tap(uv + vec2(off, 0.0)).r, c.g, tap(uv - vec2(off, 0.0)).b, c.a);
}

//@ fragment glitch_filter_1_fragment
// Scan-line tear: horizontal bands jump sideways; at least one band is torn at any time.
void main() {
  uint s = timeStep(80.0);
  float rows = 24.0;
  float band = floor(uv.y * rows);
  float shift = rand(s, uint(band)) > 0.6 ? (rand(s + 7u, uint(band)) - 0.5) * 0.2 * amount() : 0.0;
  if (band == floor(rand(s, 999u) * rows)) shift = (rand(s, 1000u) > 0.5 ? 0.12 : -0.12) * amount();
  color = tap(vec2(fract(uv.x + shift), uv.y));
}

//@ fragment glitch_filter_2_fragment
// Block displacement: random blocks of a 16 x 9 grid show content from elsewhere.
void main() {
  uint s = timeStep(120.0);
  vec2 grid = vec2(16.0, 9.0);
  vec2 cell = floor(uv * grid);
  uint id = uint(cell.y * grid.x + cell.x);
  vec2 p = uv;
  if (rand(s, id) < 0.18 * amount() + 0.02 || id == uint(rand(s, 4096u) * 144.0)) {
    p += (vec2(rand(s + 1u, id), rand(s + 2u, id)) - 0.5) * 0.3;
  }
  color = tap(p);
}

//@ fragment glitch_filter_3_fragment
// Noise: grain that changes every 40 ms.
void main() {
  uint s = timeStep(40.0);
  uvec2 px = uvec2(gl_FragCoord.xy);
  float n = rand(s, px.y * 8192u + px.x) - 0.5;
  vec4 c = tap(uv);
  color = vec4(clamp(c.rgb + n * 0.3 * amount(), 0.0, 1.0), c.a);
}

//@ fragment glitch_filter_4_fragment
// Colour quantise: 4 to 7 levels per channel, stepping every 250 ms.
void main() {
  float levels = 4.0 + floor(mod(timeMs() / 250.0, 4.0));
  vec4 c = tap(uv);
  color = vec4(floor(c.rgb * (levels - 1.0) + 0.5) / (levels - 1.0), c.a);
}

//@ fragment glitch_filter_5_fragment
// Wave: rows sway sideways on two travelling sine waves.
void main() {
  float t = cycle(3000.0);
  float dx = (sin(uv.y * 30.0 + t) * 0.015 + sin(uv.y * 7.0 - 2.0 * t) * 0.01) * amount();
  color = tap(vec2(uv.x + dx, uv.y));
}

//@ fragment glitch_filter_6_fragment
// Tape: line jitter, colour bleed, dark alternate lines and a rolling bright band.
void main() {
  float jitter = (rand(timeStep(50.0), uint(gl_FragCoord.y)) - 0.5) * 0.004 * amount();
  vec2 p = vec2(uv.x + jitter, uv.y);
  float bleed = 0.006 * amount();
  vec3 c = vec3(tap(p + vec2(bleed, 0.0)).r, tap(p).g, tap(p - vec2(bleed, 0.0)).b);
  float scan = mod(floor(gl_FragCoord.y), 2.0) == 0.0 ? 1.0 : 0.8;
  float band = fract(uv.y - mod(timeMs(), 4000.0) / 4000.0);
  c += smoothstep(0.0, 0.05, band) * (1.0 - smoothstep(0.05, 0.1, band)) * 0.15;
  color = vec4(clamp(c * scan, 0.0, 1.0), tap(uv).a);
}

//@ fragment glitch_filter_7_fragment
// Pixelate: a mosaic whose block size pulses between 2 and 12 pixels.
void main() {
  vec2 size = vec2(textureSize(fragmentTexture0, 0));
  float block = 2.0 + floor((0.5 + 0.5 * sin(cycle(1500.0))) * 10.0 * amount());
  vec2 p = (floor(uv * size / block) + 0.5) * block / size;
  color = tap(p);
}

//@ fragment glitch_filter_8_fragment
// Vertical roll: the picture slips up and wraps, sometimes rolling, sometimes a small hop.
void main() {
  uint s = timeStep(150.0);
  float roll = rand(s, 11u) < 0.5 ? fract(timeMs() / 700.0) * 0.3 * amount()
                                   : (0.02 + 0.05 * rand(s, 12u)) * amount();
  float y = fract(uv.y + roll);
  vec4 c = tap(vec2(uv.x, y));
  // the seam of the wrap shows as a dark line
  float seam = smoothstep(0.0, 0.01, y) * smoothstep(0.0, 0.01, 1.0 - y);
  color = vec4(c.rgb * mix(0.3, 1.0, seam), c.a);
}

//@ fragment glitch_filter_9_fragment
// Invert bands: random horizontal bands flip to their negative; one band always does.
void main() {
  uint s = timeStep(100.0);
  float rows = 12.0;
  float band = floor(uv.y * rows);
  bool invert = rand(s, uint(band)) < 0.3 * amount() || band == floor(rand(s, 77u) * rows);
  vec4 c = tap(uv);
  color = invert ? vec4(1.0 - c.rgb, c.a) : c;
}

//@ fragment glitch_filter_10_fragment
// Tube screen: diagonal colour fringes, every third line dark, darker corners.
void main() {
  vec2 o = vec2(0.004, 0.003) * amount() * (1.0 + 0.5 * sin(cycle(1200.0)));
  vec4 c = tap(uv);
  vec3 rgb = vec3(tap(uv + o).r, c.g, tap(uv - o).b);
  float scan = mod(floor(gl_FragCoord.y), 3.0) == 0.0 ? 0.75 : 1.0;
  vec2 d = uv - 0.5;
  float vignette = 1.0 - dot(d, d) * 0.6;
  color = vec4(rgb * scan * vignette, c.a);
}

//@ fragment glitch_filter_11_fragment
// Column slip: vertical stripes slide up or down; one stripe always does.
void main() {
  uint s = timeStep(90.0);
  float cols = 20.0;
  float col = floor(uv.x * cols);
  float shift = rand(s, uint(col)) < 0.35 ? (rand(s + 3u, uint(col)) - 0.5) * 0.25 * amount() : 0.0;
  if (col == floor(rand(s, 555u) * cols)) shift = 0.1 * amount();
  color = tap(vec2(uv.x, fract(uv.y + shift)));
}

//@ fragment glitch_filter_12_fragment
// Data corruption: blocks whose colour bits are scrambled and cut to four bits.
void main() {
  uint s = timeStep(110.0);
  vec2 cell = floor(uv * vec2(24.0, 14.0));
  uint id = uint(cell.y * 24.0 + cell.x);
  vec4 c = tap(uv);
  if (rand(s, id) < 0.25 * amount() + 0.05 || id == uint(rand(s, 31337u) * 336.0)) {
    uvec3 bits = uvec3(c.rgb * 255.0 + 0.5);
    uint h = hash(id ^ (s * 0x27d4eb2du));
    bits = (bits ^ uvec3(h & 0xffu, (h >> 8u) & 0xffu, (h >> 16u) & 0xffu)) & 0xf0u;
    c.rgb = vec3(bits) / 255.0;
  }
  color = c;
}

//@ fragment glitch_filter_13_fragment
// Lens fringe: red and blue scaled apart around the centre, pulsing.
void main() {
  float k = 0.02 * amount() * (0.6 + 0.4 * sin(cycle(1800.0)));
  vec2 d = uv - 0.5;
  vec4 c = tap(uv);
  color = vec4(tap(0.5 + d * (1.0 + k)).r, c.g, tap(0.5 + d * (1.0 - k)).b, c.a);
}

//@ fragment glitch_filter_14_fragment
// Mirror band: a horizontal band shows its mirror image, moving every 200 ms.
void main() {
  uint s = timeStep(200.0);
  float top = rand(s, 21u) * 0.7;
  float height = 0.1 + 0.2 * rand(s, 22u) * amount();
  vec2 p = uv;
  if (uv.y >= top && uv.y < top + height) p.x = 1.0 - uv.x;
  color = tap(p);
}

//@ fragment glitch_filter_15_fragment
// Interference: bright noisy lines across the picture.
void main() {
  uint s = timeStep(60.0);
  float lines = max(floor(float(textureSize(fragmentTexture0, 0).y) / 2.0), 1.0);
  float line = floor(gl_FragCoord.y / 2.0);
  vec4 c = tap(uv);
  if (rand(s, uint(line)) < 0.06 * amount() + 0.01 || line == floor(rand(s, 999u) * lines)) {
    float n = rand(s + uint(gl_FragCoord.x), uint(line));
    c.rgb = mix(c.rgb, vec3(0.5 + 0.5 * n), 0.8);
  }
  color = c;
}

//@ fragment glitch_filter_16_fragment
// Shake: the picture jumps around, red trailing further.
void main() {
  uint s = timeStep(70.0);
  vec2 o = (vec2(rand(s, 31u), rand(s, 32u)) - 0.5) * 0.04 * amount();
  o += vec2(o.x < 0.0 ? -0.004 : 0.004, o.y < 0.0 ? -0.004 : 0.004);  // never quite still
  vec4 c = tap(uv + o);
  c.r = tap(uv + o * 1.6).r;
  color = c;
}

//@ fragment glitch_filter_17_fragment
// Channel swap: blocks of an 8 x 6 grid rotate their colour channels.
void main() {
  uint s = timeStep(130.0);
  vec2 cell = floor(uv * vec2(8.0, 6.0));
  uint id = uint(cell.y * 8.0 + cell.x);
  vec4 c = tap(uv);
  if (rand(s, id) < 0.2 * amount() + 0.05 || id == uint(rand(s, 4242u) * 48.0)) {
    c.rgb = rand(s + 9u, id) < 0.5 ? c.brg : c.gbr;
  }
  color = c;
}

//@ fragment glitch_filter_18_fragment
// Echo: two fading copies trail the picture on a circle.
void main() {
  float t = cycle(2400.0);
  vec2 o = vec2(cos(t), sin(t)) * 0.02 * amount();
  vec4 c = tap(uv);
  vec3 rgb = c.rgb * 0.5 + tap(uv - o).rgb * 0.3 + tap(uv - 2.0 * o).rgb * 0.2;
  color = vec4(rgb, c.a);
}
