// AI-effect passes: the mask passes that outline or grow the person mask at the 360 x 360 draw
// size, and the final passes that combine the frame, the mask shapes and the effect images.
//
// The person mask arrives grey and opaque (a mask movie has no alpha and is coded lossily), so
// every pass reads a mask's red channel through a soft threshold against codec noise, never its
// alpha. The mask passes write white with the shape's strength as alpha through a blending
// pipeline over a cleared target, which stores (a, a, a, a * a): the red channel of an
// intermediate is the strength itself, read back with the same threshold.
//
// Growth passes sample a sparse kernel: 4 rings of 12 taps at whole 360-grid pixels, the odd
// rings turned by 15 degrees (49 taps with the centre). A full (2r + 1)^2 kernel would cost a
// hundred times as much on a software rasteriser. The drawer works out the taps' offsets and
// weights once per pass (MaskPassDrawer::growthTaps), not at every fragment.
//
// A mask of another size than the grid is thresholded onto the grid once (maskThreshold), and
// the pass's OnGrid variant reads that grid texel for texel: every tap lands on the same spot of
// the mask as before, but one filtered read and one threshold per fragment instead of one per tap.

//@ vertex sobelEdgeDrawer_vertex maskSizeIncreaser_vertex alphaControlledIncreaser_vertex smoothObjectIncreaser_vertex pinkEchoEffects_vertex cloneEffects_vertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
void main() {
  uv = texCoord;
  gl_Position = vec4(position.x, -position.y, 0.0, 1.0);
}

//@ vertex sceneEffects_vertex orbsEffects_vertex pinkGlow_vertex starEffect_vertex discoEffects_vertex streakColorfulEffects_vertex goldGrainEffects_vertex outlineEffects_vertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec2 effectCoord;  // the effect image's aspect-fill coordinates
out vec2 uv;
out vec2 euv;
void main() {
  uv = texCoord;
  euv = effectCoord;
  gl_Position = vec4(position.x, -position.y, 0.0, 1.0);
}

//@ common fragment
in vec2 uv;
out vec4 color;

// Person probability from a grey mask (or an intermediate's strength) with a soft threshold.
float maskValue(sampler2D mask, vec2 at) {
  return smoothstep(0.3, 0.7, texture(mask, at).r);
}

// A tap of a mask pass: the strength through the threshold, or as stored when the input is a grid
// the threshold pass has already drawn. Passed as a constant, the choice costs nothing per tap.
float tapValue(sampler2D mask, vec2 at, bool thresholded) {
  float v = texture(mask, at).r;
  return thresholded ? v : smoothstep(0.3, 0.7, v);
}

float sobelEdge(sampler2D mask, vec2 px, bool thresholded) {
  float tl = tapValue(mask, uv + vec2(-px.x, -px.y), thresholded);
  float tc = tapValue(mask, uv + vec2(0.0, -px.y), thresholded);
  float tr = tapValue(mask, uv + vec2(px.x, -px.y), thresholded);
  float ml = tapValue(mask, uv + vec2(-px.x, 0.0), thresholded);
  float mr = tapValue(mask, uv + vec2(px.x, 0.0), thresholded);
  float bl = tapValue(mask, uv + vec2(-px.x, px.y), thresholded);
  float bc = tapValue(mask, uv + vec2(0.0, px.y), thresholded);
  float br = tapValue(mask, uv + vec2(px.x, px.y), thresholded);
  float gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
  float gy = (bl + 2.0 * bc + br) - (tl + 2.0 * tc + tr);
  // A hard step gives a gradient of 4 on both sides of it: a line two pixels wide at full strength.
  return clamp(sqrt(gx * gx + gy * gy) * 0.5, 0.0, 1.0);
}

// The growth passes' 48 taps round the centre come worked out per pass: the offset in texture
// coordinates (xy) and the tap's weight (z).

// The largest of the centre and the weighted taps, read as stored. A plain max of the taps (the
// size increaser's weights are all 1) measured more than twice as slow on the software rasteriser
// as the same max with the weights applied.
float weightedMax(sampler2D mask, vec4 taps[48]) {
  float grown = texture(mask, uv).r;
  for (int i = 0; i < 48; ++i) grown = max(grown, texture(mask, uv + taps[i].xy).r * taps[i].z);
  return grown;
}

// With weights of 1 the threshold, rising with its input, is taken once of the largest tap.
float grownMask(sampler2D mask, vec4 taps[48], bool thresholded) {
  float grown = weightedMax(mask, taps);
  return step(0.5, thresholded ? grown : smoothstep(0.3, 0.7, grown));
}

float weightedGrownMask(sampler2D mask, vec4 taps[48], bool thresholded) {
  float grown = tapValue(mask, uv, thresholded);
  for (int i = 0; i < 48; ++i) grown = max(grown, tapValue(mask, uv + taps[i].xy, thresholded) * taps[i].z);
  return grown;
}

// Lighter-of composition: light added without passing white.
vec3 screen(vec3 base, vec3 light) {
  return base + light - base * light;
}

//@ fragment maskThreshold_fragment
uniform sampler2D fragmentTexture0;  // mask of any size
void main() {
  color = vec4(1.0, 1.0, 1.0, maskValue(fragmentTexture0, uv));
}

//@ fragment sobelEdgeDrawer_fragment
uniform sampler2D fragmentTexture0;  // mask
uniform float fragmentBuffer0;       // grid width
uniform float fragmentBuffer1;       // grid height
void main() {
  vec2 px = vec2(1.0 / fragmentBuffer0, 1.0 / fragmentBuffer1);
  color = vec4(1.0, 1.0, 1.0, sobelEdge(fragmentTexture0, px, false));
}

//@ fragment sobelEdgeDrawerOnGrid_fragment
uniform sampler2D fragmentTexture0;  // thresholded grid
uniform float fragmentBuffer0;       // grid width
uniform float fragmentBuffer1;       // grid height
void main() {
  vec2 px = vec2(1.0 / fragmentBuffer0, 1.0 / fragmentBuffer1);
  color = vec4(1.0, 1.0, 1.0, sobelEdge(fragmentTexture0, px, true));
}

//@ fragment maskSizeIncreaser_fragment
uniform sampler2D fragmentTexture0;  // mask
uniform vec4 fragmentBuffer0[48];    // taps
void main() {
  color = vec4(1.0, 1.0, 1.0, grownMask(fragmentTexture0, fragmentBuffer0, false));
}

//@ fragment maskSizeIncreaserOnGrid_fragment
uniform sampler2D fragmentTexture0;  // thresholded grid
uniform vec4 fragmentBuffer0[48];    // taps
void main() {
  color = vec4(1.0, 1.0, 1.0, grownMask(fragmentTexture0, fragmentBuffer0, true));
}

//@ fragment alphaControlledIncreaser_fragment smoothObjectIncreaser_fragment
// The border fades by the taps' weights: with the distance (alpha controlled), or smoothly and
// by the ring's intensity (smooth object).
uniform sampler2D fragmentTexture0;  // mask or outline
uniform vec4 fragmentBuffer0[48];    // taps
void main() {
  color = vec4(1.0, 1.0, 1.0, weightedGrownMask(fragmentTexture0, fragmentBuffer0, false));
}

//@ fragment alphaControlledIncreaserOnGrid_fragment smoothObjectIncreaserOnGrid_fragment
uniform sampler2D fragmentTexture0;  // thresholded grid
uniform vec4 fragmentBuffer0[48];    // taps
void main() {
  color = vec4(1.0, 1.0, 1.0, weightedGrownMask(fragmentTexture0, fragmentBuffer0, true));
}

//@ fragment sceneEffects_fragment
// The effect image replaces the background: drawn over the frame wherever the person is not.
in vec2 euv;
uniform sampler2D fragmentTexture0;  // person mask
uniform sampler2D fragmentTexture1;  // frame
uniform sampler2D fragmentTexture2;  // effect image
void main() {
  float person = maskValue(fragmentTexture0, uv);
  vec4 frame = texture(fragmentTexture1, uv);
  vec4 effect = texture(fragmentTexture2, euv);
  vec3 background = mix(frame.rgb, effect.rgb, effect.a);
  color = vec4(mix(background, frame.rgb, person), 1.0);
}

//@ fragment orbsEffects_fragment
// The back image goes behind the person, the front image over everything.
in vec2 euv;
uniform sampler2D fragmentTexture0;  // person mask
uniform sampler2D fragmentTexture1;  // frame
uniform sampler2D fragmentTexture2;  // back image
uniform sampler2D fragmentTexture3;  // front image
void main() {
  float person = maskValue(fragmentTexture0, uv);
  vec4 frame = texture(fragmentTexture1, uv);
  vec4 back = texture(fragmentTexture2, euv);
  vec4 front = texture(fragmentTexture3, euv);
  vec3 behind = mix(frame.rgb, back.rgb, back.a);
  vec3 c = mix(behind, frame.rgb, person);
  color = vec4(mix(c, front.rgb, front.a), 1.0);
}

//@ fragment pinkGlow_fragment
// The glow band lights the frame with the image, as light, so the person stays visible in it.
in vec2 euv;
uniform sampler2D fragmentTexture0;  // glow band
uniform sampler2D fragmentTexture1;  // frame
uniform sampler2D fragmentTexture2;  // effect image
void main() {
  float band = texture(fragmentTexture0, uv).r;
  vec4 frame = texture(fragmentTexture1, uv);
  vec4 effect = texture(fragmentTexture2, euv);
  color = vec4(screen(frame.rgb, effect.rgb * min(effect.a * band * 1.6, 1.0)), 1.0);
}

//@ fragment starEffect_fragment
// Stars are drawn over the frame inside the band.
in vec2 euv;
uniform sampler2D fragmentTexture0;  // star band
uniform sampler2D fragmentTexture1;  // frame
uniform sampler2D fragmentTexture2;  // effect image
void main() {
  float band = texture(fragmentTexture0, uv).r;
  vec4 frame = texture(fragmentTexture1, uv);
  vec4 effect = texture(fragmentTexture2, euv);
  color = vec4(mix(frame.rgb, effect.rgb, clamp(effect.a * band * 1.5, 0.0, 1.0)), 1.0);
}

//@ fragment discoEffects_fragment
// A wide band of coloured light with a brighter inner band.
in vec2 euv;
uniform sampler2D fragmentTexture0;  // small band
uniform sampler2D fragmentTexture1;  // big band
uniform sampler2D fragmentTexture2;  // frame
uniform sampler2D fragmentTexture3;  // effect image
void main() {
  float small = texture(fragmentTexture0, uv).r;
  float big = texture(fragmentTexture1, uv).r;
  vec4 frame = texture(fragmentTexture2, uv);
  vec4 effect = texture(fragmentTexture3, euv);
  vec3 light = effect.rgb * effect.a;
  vec3 c = screen(frame.rgb, light * big);
  color = vec4(mix(c, light, clamp(small * effect.a, 0.0, 1.0) * 0.5), 1.0);
}

//@ fragment streakColorfulEffects_fragment
// The halo (the grown mask without the person) is filled with the image. The output is opaque,
// so the blend over the cleared target stores it unchanged.
in vec2 euv;
uniform sampler2D fragmentTexture0;  // person mask
uniform sampler2D fragmentTexture1;  // grown mask
uniform sampler2D fragmentTexture2;  // effect image
uniform sampler2D fragmentTexture3;  // frame
void main() {
  float person = maskValue(fragmentTexture0, uv);
  float halo = clamp(texture(fragmentTexture1, uv).r - person, 0.0, 1.0);
  vec4 effect = texture(fragmentTexture2, euv);
  vec4 frame = texture(fragmentTexture3, uv);
  color = vec4(mix(frame.rgb, effect.rgb, clamp(effect.a * halo * 1.5, 0.0, 1.0)), 1.0);
}

//@ fragment goldGrainEffects_fragment
// Grain over the grown border: full strength at the person's edge, fading outwards, and none
// inside the person, where the grown mask is whole.
in vec2 euv;
uniform sampler2D fragmentTexture0;  // grown mask
uniform sampler2D fragmentTexture1;  // frame
uniform sampler2D fragmentTexture2;  // effect image
void main() {
  float grown = texture(fragmentTexture0, uv).r;
  float border = grown * (1.0 - smoothstep(0.93, 0.99, grown));
  vec4 frame = texture(fragmentTexture1, uv);
  vec4 effect = texture(fragmentTexture2, euv);
  float amount = clamp(effect.a * border * 1.5, 0.0, 1.0);
  vec3 c = mix(frame.rgb, effect.rgb, amount);
  color = vec4(screen(c, effect.rgb * amount * 0.35), 1.0);
}

//@ fragment outlineEffects_fragment
// A ring between the two grown masks, coloured by the image; its alpha lets the frame beneath
// show through, and outside the ring nothing changes.
in vec2 euv;
uniform sampler2D fragmentTexture0;  // mask grown by the small increment
uniform sampler2D fragmentTexture1;  // mask grown by the big increment
uniform sampler2D fragmentTexture2;  // effect image
void main() {
  float ring = clamp(texture(fragmentTexture1, uv).r - texture(fragmentTexture0, uv).r, 0.0, 1.0);
  vec4 effect = texture(fragmentTexture2, euv);
  color = vec4(effect.rgb, effect.a * ring);
}

//@ fragment pinkEchoEffects_fragment
// The earlier person, tinted, behind the current one.
uniform sampler2D fragmentTexture0;  // earlier frame
uniform sampler2D fragmentTexture1;  // earlier mask
uniform sampler2D fragmentTexture2;  // frame
uniform sampler2D fragmentTexture3;  // mask
uniform vec4 fragmentBuffer4;        // echo colour
void main() {
  vec4 frame = texture(fragmentTexture2, uv);
  float person = maskValue(fragmentTexture3, uv);
  float echo = maskValue(fragmentTexture1, uv) * (1.0 - person);
  vec3 tinted = mix(texture(fragmentTexture0, uv).rgb, fragmentBuffer4.rgb, 0.6);
  color = vec4(mix(frame.rgb, tinted, echo * fragmentBuffer4.a), 1.0);
}

//@ fragment cloneEffects_fragment
// Two earlier persons behind the current one, the older one furthest back.
uniform sampler2D fragmentTexture0;  // older earlier frame
uniform sampler2D fragmentTexture1;  // older earlier mask
uniform sampler2D fragmentTexture2;  // earlier frame
uniform sampler2D fragmentTexture3;  // earlier mask
uniform sampler2D fragmentTexture4;  // frame
uniform sampler2D fragmentTexture5;  // mask
uniform vec4 fragmentBuffer6;        // colour of the earlier copy
uniform vec4 fragmentBuffer7;        // colour of the older copy
void main() {
  vec3 c = texture(fragmentTexture4, uv).rgb;
  float person = maskValue(fragmentTexture5, uv);
  float older = maskValue(fragmentTexture1, uv) * (1.0 - person);
  float earlier = maskValue(fragmentTexture3, uv) * (1.0 - person);
  c = mix(c, mix(texture(fragmentTexture0, uv).rgb, fragmentBuffer7.rgb, 0.6), older * fragmentBuffer7.a);
  c = mix(c, mix(texture(fragmentTexture2, uv).rgb, fragmentBuffer6.rgb, 0.6), earlier * fragmentBuffer6.a);
  color = vec4(c, 1.0);
}
