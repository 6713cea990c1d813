/*
 * Draws the frames of animated effects and holds the table that names them. renderEffectFrame
 * turns a frame index into a phase in the loop, picks a drawing function by the look's name and
 * returns the canvas pixels. The drawing functions keep no state: noise() with the element's
 * number and a fixed second argument gives an element the same traits in every frame, and phase
 * moves it. Gold Grain takes the frame number instead, so that its pattern changes each time.
 */
#include "tools/effect-resources/effect_looks.h"

#include <cmath>

#include "tools/effect-resources/cairo_canvas.h"

namespace effectresources {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Holds red, green and blue from 0 to 1, the result of hue(), not the HSV values that go in.
struct Hsv {
  double r, g, b;
};

Hsv hue(double h, double s = 1.0, double v = 1.0) {
  // The inner fmod keeps the sign, so adding 1 and wrapping again brings negative hues into range.
  // For h = -0.25 this gives 0.75 * 6 = 4.5: sector 4, f = 0.5, and so the violet {0.5, 0, 1}.
  h = std::fmod(std::fmod(h, 1.0) + 1.0, 1.0) * 6.0;
  const int i = static_cast<int>(h);
  const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i % 6) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

void setColour(cairo_t* cr, Hsv c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// A radial glow: opaque colour in the middle fading to nothing at the radius.
void glow(cairo_t* cr, double x, double y, double radius, Hsv c, double alpha) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, alpha);
  cairo_pattern_add_color_stop_rgba(p, 0.25, c.r, c.g, c.b, alpha);
  // The last stop keeps the colour and drops only its alpha.
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, radius, 0, 2 * kPi);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this releases just ours.
  cairo_pattern_destroy(p);
}

// `size` reaches from the centre to a tip. Both control points of each curve sit on the centre and
// pull the sides inwards: with size 10 the middle of a side is only 10 / 8 = 1.25 away from the
// centre in x and in y.
void fourPointStar(cairo_t* cr, double x, double y, double size) {
  cairo_move_to(cr, x, y - size);
  cairo_curve_to(cr, x, y, x, y, x + size, y);
  cairo_curve_to(cr, x, y, x, y, x, y + size);
  cairo_curve_to(cr, x, y, x, y, x - size, y);
  cairo_curve_to(cr, x, y, x, y, x, y - size);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Low-poly shards turning about their centres.
void polygonLook(cairo_t* cr, int w, int h, double phase) {
  for (int i = 0; i < 70; ++i) {
    const double cx = noise(i, 1) * w, cy = noise(i, 2) * h, size = (0.05 + 0.1 * noise(i, 3)) * std::min(w, h);
    // One whole turn per loop, in either direction, so the last frame leads back into the first.
    const double turn = 2 * kPi * (noise(i, 4) + phase * (noise(i, 5) > 0.5 ? 1 : -1));
    setColour(cr, hue(0.5 + 0.35 * noise(i, 6), 0.7, 0.95), 0.75);
    for (int k = 0; k < 3; ++k) {
      // Corners lie a third of a turn apart, each shifted by up to 0.4 radians, which makes the
      // triangles uneven.
      const double a = turn + k * 2 * kPi / 3 + 0.4 * noise(i, 7 + k);
      (k == 0 ? cairo_move_to : cairo_line_to)(cr, cx + std::cos(a) * size, cy + std::sin(a) * size);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// Coloured beams from above sweeping to and fro.
void discoLightLook(cairo_t* cr, int w, int h, double phase) {
  // Adding makes beams brighter where they cross. The operator stays set on the context, which
  // lasts for one frame only.
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  for (int i = 0; i < 5; ++i) {
    const double ox = w * (i + 0.5) / 5.0;
    // y grows downwards, so pi / 2 points straight down; each beam swings 0.6 radians to either
    // side, out of step with its neighbours.
    const double a = kPi / 2 + 0.6 * std::sin(2 * kPi * (phase + i * 0.21));
    // The picture's diagonal is long enough for a beam to run past the far edge at any of these
    // angles.
    const double len = std::hypot(w, h), spread = 0.09;
    cairo_pattern_t* p = cairo_pattern_create_linear(ox, 0, ox + std::cos(a) * len, std::sin(a) * len);
    const Hsv c = hue(i / 5.0 + phase);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0.1);
    cairo_set_source(cr, p);
    cairo_move_to(cr, ox, 0);
    cairo_line_to(cr, ox + std::cos(a - spread) * len, std::sin(a - spread) * len);
    cairo_line_to(cr, ox + std::cos(a + spread) * len, std::sin(a + spread) * len);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

// Rings rushing inwards towards the middle.
void tunnelLook(cairo_t* cr, int w, int h, double phase) {
  const double maxR = std::hypot(w, h) / 2, step = maxR / 8;
  for (int k = 0; k < 10; ++k) {
    // Adding 10 * maxR keeps the argument of fmod positive. At 720x720 maxR is about 509 and step
    // 64, so a ring that shrinks to 0 starts again near 573, outside the corners.
    double r = std::fmod(k * step - phase * step * 8 + 10 * maxR, maxR + step);
    setColour(cr, hue(0.6 + k * 0.09), 0.2 + 0.7 * (r / maxR));
    cairo_set_line_width(cr, 4 + 0.12 * r);
    // Keeps a ring at the very middle from having radius 0.
    cairo_arc(cr, w / 2.0, h / 2.0, std::max(r, 1.0), 0, 2 * kPi);
    cairo_stroke(cr);
  }
}

// Fruit-coloured blobs bouncing about.
void juicyLook(cairo_t* cr, int w, int h, double phase) {
  const Hsv fruit[] = {{1, 0.55, 0.1}, {0.55, 0.9, 0.15}, {0.95, 0.15, 0.3}, {1, 0.85, 0.15}, {0.6, 0.2, 0.7}};
  for (int i = 0; i < 40; ++i) {
    // The factors 1 + i % 3 and 1 + i % 2 are whole numbers, so every blob completes full swings
    // and the loop closes. Centres stay between 5% and 95% of the picture.
    const double x = w * (0.5 + 0.45 * std::sin(2 * kPi * (phase * (1 + i % 3) + noise(i, 1))));
    const double y = h * (0.5 + 0.45 * std::cos(2 * kPi * (phase * (1 + i % 2) + noise(i, 2))));
    const double r = std::min(w, h) * (0.07 + 0.08 * noise(i, 3));
    setColour(cr, fruit[i % 5], 0.85);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1.0 + 0.2 * std::sin(2 * kPi * (phase + i * 0.1)), 1.0);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
  }
}

// Gold rings on tilted orbits round the middle.
void goldRingsLook(cairo_t* cr, int w, int h, double phase) {
  for (int i = 0; i < 24; ++i) {
    // Four orbits, at 0.15, 0.25, 0.35 and 0.45 of the picture's size; odd rings go one way and
    // even ones the other.
    const double orbit = 0.15 + 0.3 * (i % 4) / 3.0;
    const double a = 2 * kPi * ((i % 2 ? phase : -phase) + i / 24.0 * 5.0);
    const double x = w / 2.0 + std::cos(a) * w * orbit, y = h / 2.0 + std::sin(a) * h * orbit * 0.9;
    const double r = std::min(w, h) * (0.05 + 0.03 * (i % 3));
    cairo_set_line_width(cr, r * 0.3);
    cairo_set_source_rgba(cr, 0.95, 0.75, 0.2, 0.95);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1.0, 0.45 + 0.35 * std::fabs(std::sin(a)));
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    // The path keeps its squashed shape after the restore, but the stroke is then drawn unscaled,
    // so the line has the same width all round.
    cairo_restore(cr);
    cairo_stroke(cr);
  }
}

// Orbs circling the middle; the back sequence holds those behind the person, the front those
// before it. Four colour sets.
void orbsLook(cairo_t* cr, int w, int h, double phase, int colourSet, bool front) {
  static const double kHues[4] = {0.55, 0.85, 0.12, 0.33};
  for (int i = 0; i < 18; ++i) {
    const double a = 2 * kPi * (phase + i / 18.0);
    // A positive sine is the lower half of the orbit, taken as nearer. For one phase each orb
    // falls in exactly one of the two sequences, so drawing both shows it once.
    const bool before = std::sin(a) > 0;
    if (before != front) continue;
    // Runs from 0.4 at the far point to 1.0 at the near one and scales the glow's radius.
    const double depth = 0.7 + 0.3 * std::sin(a);
    glow(cr, w / 2.0 + std::cos(a) * w * (0.18 + 0.1 * (i % 3)), h * (0.35 + 0.1 * (i % 4)) + std::sin(a) * h * 0.12,
         std::min(w, h) * 0.13 * depth, hue(kHues[colourSet] + 0.06 * (i % 3)), 0.95);
  }
}

// Diagonal stripes scrolling along: rainbow, or neon pink and cyan.
void stripesLook(cairo_t* cr, int w, int h, double phase, bool neon) {
  // The stripes must cover the picture at every phase. At 720x720 the period is 120 and count is
  // 12 + 4 = 16, so at phase 0 the top edges span -480 to 1680. The slant moves the bottom left by
  // h, so the lower right corner needs 1440. Scrolling adds up to 480, which the first stripe's
  // -480 allows for.
  const double period = std::min(w, h) / 6.0;
  const int count = static_cast<int>((w + h) / period) + 4;
  for (int i = -2; i < count; ++i) {
    const double x = i * period + phase * period * 4 - 2 * period;
    // Negative i works in both cases: -1 % 2 is -1, which counts as true, and hue() wraps negative
    // values.
    const Hsv c = neon ? (i % 2 ? Hsv{1, 0.2, 0.8} : Hsv{0.1, 0.95, 1}) : hue(i / 7.0);
    setColour(cr, c, 1.0);
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x + period, 0);
    cairo_line_to(cr, x + period - h, h);
    cairo_line_to(cr, x - h, h);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// A grid of dots whose colours cycle.
void discoLook(cairo_t* cr, int w, int h, double phase) {
  const double step = std::min(w, h) / 14.0;
  // Running one step past the edge fills the border with cut-off dots.
  for (int y = 0; y * step < h + step; ++y) {
    for (int x = 0; x * step < w + step; ++x) {
      // Dots on one diagonal share a hue, the pattern repeats every 12 diagonals, and one loop
      // goes once round the colour circle.
      setColour(cr, hue(phase + (x + y) / 12.0), 0.95);
      cairo_arc(cr, (x + 0.5) * step, (y + 0.5) * step, step * 0.35, 0, 2 * kPi);
      cairo_fill(cr);
    }
  }
}

// A turning rainbow swirl of wedges.
void colorfulLook(cairo_t* cr, int w, int h, double phase) {
  // Half the diagonal would just reach the corners; the whole diagonal covers them amply.
  const double r = std::hypot(w, h);
  for (int i = 0; i < 36; ++i) {
    // The extra 0.01 radians lets neighbouring wedges overlap, so no gap shows between them.
    const double a0 = 2 * kPi * (i / 36.0 + phase), a1 = a0 + 2 * kPi / 36.0 + 0.01;
    setColour(cr, hue(i / 36.0), 0.9);
    cairo_move_to(cr, w / 2.0, h / 2.0);
    cairo_arc(cr, w / 2.0, h / 2.0, r, a0 + 0.3, a1 + 0.3);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// Horizontal streaks of light running across.
void streakLook(cairo_t* cr, int w, int h, double phase) {
  for (int i = 0; i < 160; ++i) {
    const double y = noise(i, 1) * h, len = w * (0.2 + 0.4 * noise(i, 2));
    // Wrapping at w + len and then taking len off moves x from -len to w, so a streak enters and
    // leaves wholly out of sight. Speeds lie between one and two widths per loop.
    const double x = std::fmod(noise(i, 3) * w + phase * w * (1 + noise(i, 4)), w + len) - len;
    cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + len, 0);
    const Hsv c = hue(0.5 + 0.2 * noise(i, 5), 0.4, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
    // The brightest part is at the right-hand end, which leads as the streak moves right.
    cairo_pattern_add_color_stop_rgba(p, 0.8, c.r, c.g, c.b, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 1);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, x, y, len, 3 + 8 * noise(i, 6));
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

// Gold glitter: many small specks, a new scatter every frame.
void goldGrainLook(cairo_t* cr, int w, int h, int frame) {
  // One speck per 25 pixels: 540 * 960 / 25 = 20736 in a frame.
  const int specks = w * h / 25;
  for (int i = 0; i < specks; ++i) {
    // The second argument advances by 7 per frame and the offsets are 1 to 4, so frame 0 uses 1..4
    // and frame 1 uses 8..11, with no overlap.
    const double shade = noise(i, frame * 7 + 3);
    cairo_set_source_rgba(cr, 0.85 + 0.15 * shade, 0.6 + 0.25 * shade, 0.15 + 0.2 * shade, 0.6 + 0.4 * shade);
    const double s = 1.5 + 3.5 * noise(i, frame * 7 + 4);
    cairo_rectangle(cr, noise(i, frame * 7 + 1) * w, noise(i, frame * 7 + 2) * h, s, s);
    cairo_fill(cr);
  }
}

// Soft pink clouds drifting.
void pinkGlowLook(cairo_t* cr, int w, int h, double phase) {
  for (int i = 0; i < 24; ++i) {
    const double x = std::fmod(noise(i, 1) * w + phase * w * 0.5, w), y = noise(i, 2) * h;
    // The radius is 15% to 30% of the shorter side, 108 to 216 pixels at 720x720.
    glow(cr, x, y, std::min(w, h) * (0.15 + 0.15 * noise(i, 3)), hue(0.9 + 0.05 * noise(i, 4), 0.6, 1), 0.7);
  }
}

// Four-point stars that twinkle.
void starsLook(cairo_t* cr, int w, int h, double phase) {
  for (int i = 0; i < 220; ++i) {
    // Two twinkles per loop, each star at its own offset. The value drives both opacity, 0.3 to 1,
    // and size, 60% to 100%.
    const double twinkle = 0.5 + 0.5 * std::sin(2 * kPi * (phase * 2 + noise(i, 3)));
    cairo_set_source_rgba(cr, 1, 0.95, 0.7 + 0.3 * noise(i, 4), 0.3 + 0.7 * twinkle);
    fourPointStar(cr, noise(i, 1) * w, noise(i, 2) * h,
                  std::min(w, h) * (0.02 + 0.04 * noise(i, 5)) * (0.6 + 0.4 * twinkle));
  }
}

}  // namespace

// The table is built on first use and lives until exit, so pointers to its entries stay valid.
// renderEffectFrame chooses by name: a new or renamed row needs a matching branch there, or its
// frames come out fully transparent.
const std::vector<EffectLook>& downloadableLooks() {
  static const std::vector<EffectLook> looks = {
      {"Disco Light", "disco_light.zip", 960, 540, false, "disco_light_", 40, "", 1},
      {"Tunnel", "tunnel.zip", 720, 720, false, "tunnel_", 30, "", 1},
      {"Juicy", "juicy.zip", 540, 960, false, "juicy_", 45, "", 1},
      {"Gold Rings", "gold_rings.zip", 960, 540, false, "gold_rings_", 60, "", 1},
      {"Orbs1", "orbs1.zip", 960, 540, true, "orb_back_", 48, "orb_front_", 48},
      {"Orbs2", "orbs2.zip", 720, 720, true, "orb_back_", 48, "orb_front_", 48},
      {"Orbs3", "orbs3.zip", 540, 960, true, "orb_back_", 48, "orb_front_", 48},
      {"Orbs4", "orbs4.zip", 960, 540, true, "orb_back_", 48, "orb_front_", 48},
      {"Outlines 1", "outlines1.zip", 720, 720, false, "outline_", 50, "outline_", 50},
      {"Outlines 2", "outlines2.zip", 960, 540, false, "outline_", 60, "outline_", 60},
      {"Disco", "disco.zip", 720, 720, false, "disco_", 36, "", 1},
      {"Colorful", "colorful.zip", 960, 540, false, "colorful_", 36, "", 1},
      {"Streak", "streak.zip", 960, 540, false, "streak_", 30, "", 1},
      {"Gold Grain", "gold_grain.zip", 540, 960, false, "gold_grain_", 30, "", 1},
      {"Pink Glow", "pink_glow.zip", 720, 720, false, "pink_glow_", 40, "", 1},
      {"Stars", "stars.zip", 960, 540, false, "star_", 40, "", 1},
  };
  return looks;
}

// Shares its name with the drawing function above; the argument list decides which one is called.
// This look is kept out of the downloadable list.
const EffectLook& polygonLook() {
  static const EffectLook look{"Polygon", "polygon.zip", 960, 540, false, "poly", 30, "", 1};
  return look;
}

// Compares exactly, including case. The result points to static data, which the caller must not
// free, or is null for an unknown name.
const EffectLook* lookNamed(const std::string& name) {
  if (name == polygonLook().name) return &polygonLook();
  for (const auto& look : downloadableLooks()) {
    if (look.name == name) return &look;
  }
  return nullptr;
}

std::shared_ptr<media::PixelBuffer> renderEffectFrame(const EffectLook& look, int sequence, int index) {
  CairoCanvas canvas(look.width, look.height);
  cairo_t* cr = canvas.cr();
  const int count = sequence == 2 ? look.seq2Count : look.seq1Count;
  // Index 45 of 40 frames wraps to 5 and gives phase 5 / 40 = 0.125. The phase stops short of 1,
  // because that would repeat frame 0; a count of 0 gives phase 0.
  const double phase = count > 0 ? static_cast<double>(index % count) / count : 0.0;
  const int w = look.width, h = look.height;
  const std::string& n = look.name;
  // For Orbs the final digit picks the colour set: "Orbs3" gives 2, and the mask keeps the index
  // within the four hues. Only Orbs draws differently by sequence; the Outlines looks give the
  // same stripes for both when the counts match.
  if (n == "Polygon")
    polygonLook(cr, w, h, phase);
  else if (n == "Disco Light")
    discoLightLook(cr, w, h, phase);
  else if (n == "Tunnel")
    tunnelLook(cr, w, h, phase);
  else if (n == "Juicy")
    juicyLook(cr, w, h, phase);
  else if (n == "Gold Rings")
    goldRingsLook(cr, w, h, phase);
  else if (n.rfind("Orbs", 0) == 0)
    orbsLook(cr, w, h, phase, (n.back() - '1') & 3, sequence == 2);
  else if (n == "Outlines 1")
    stripesLook(cr, w, h, phase, false);
  else if (n == "Outlines 2")
    stripesLook(cr, w, h, phase, true);
  else if (n == "Disco")
    discoLook(cr, w, h, phase);
  else if (n == "Colorful")
    colorfulLook(cr, w, h, phase);
  else if (n == "Streak")
    streakLook(cr, w, h, phase);
  else if (n == "Gold Grain")
    goldGrainLook(cr, w, h, index % std::max(count, 1));
  else if (n == "Pink Glow")
    pinkGlowLook(cr, w, h, phase);
  else if (n == "Stars")
    starsLook(cr, w, h, phase);
  return canvas.pixels();
}

}  // namespace effectresources
