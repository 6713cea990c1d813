// Pixel checks of drawn views and layers, images, colours and text.
#include <cmath>
#include <filesystem>

#include "platform/core/paths.h"
#include "platform/ui/test_support.h"
#include "platform/ui/text_layer.h"

namespace {

using namespace ui;
using ui::testing::near;

class Drawing : public ui::testing::UITest {};

// Scale 1 makes a point one pixel, so the tests can read pixels by view coordinates. Places where
// nothing is drawn keep alpha 0.
std::shared_ptr<Image> snapshot(View& v) { return v.snapshotImage(false, 1); }

TEST_F(Drawing, GradientRunsTopToBottomByDefaultAndFollowsItsPoints) {
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 100, 100));
  auto g = GradientLayer::make();
  g->setFrame(v->bounds());
  g->setColors({Color::redColor(), Color::blueColor()});
  v->layer()->insertSublayer(g, 0);
  auto img = snapshot(*v);
  // Row 0 is sampled half a pixel in, about 0.5% along the gradient, hence the tolerance instead
  // of pure red.
  EXPECT_TRUE(near(img->pixel(50, 0), {1, 0, 0, 1}, 0.03));
  EXPECT_TRUE(near(img->pixel(50, 99), {0, 0, 1, 1}, 0.03));
  EXPECT_TRUE(near(img->pixel(50, 50), {0.5, 0, 0.5, 1}, 0.03));
  // Both ends of one row must match, which shows that the gradient has no sideways part.
  EXPECT_TRUE(near(img->pixel(0, 50), img->pixel(99, 50), 0.001));  // no change across

  // Left to right, three evenly spaced colours.
  g->setStartPoint({0, 0.5});
  // The points are fractions of the layer's size: x runs from 0 to 1 while y stays at the middle,
  // so the colours change from left to right.
  g->setEndPoint({1, 0.5});
  // No stops are given, so the middle colour falls at 0.5 of the way.
  g->setColors({Color::redColor(), Color::greenColor(), Color::blueColor()});
  img = snapshot(*v);
  EXPECT_TRUE(near(img->pixel(0, 50), {1, 0, 0, 1}, 0.03));
  EXPECT_TRUE(near(img->pixel(50, 50), {0, 1, 0, 1}, 0.03));
  EXPECT_TRUE(near(img->pixel(99, 50), {0, 0, 1, 1}, 0.03));
}

TEST_F(Drawing, ArcStrokesClockwiseFromTwelveAndStopsAtStrokeEnd) {
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 100, 100));
  auto arc = ShapeLayer::make();
  // Half a circle clockwise from 12 o'clock: the right half.
  arc->setPath(BezierPath::withArcCenter({50, 50}, 40, -M_PI / 2, M_PI / 2, true));
  // With the fill cleared, just the stroke leaves ink, and an empty pixel means that no arc passes
  // there.
  arc->setFillColor(std::nullopt);
  arc->setStrokeColor(Color::rgb255(255, 106, 32));
  // Around radius 40 the stroke covers distances 37 to 43 from the centre, so the sample points
  // need not lie exactly on the circle.
  arc->setLineWidth(6);
  arc->setLineCap(LineCap::Round);
  v->layer()->addSublayer(arc);
  Color orange = Color::rgb255(255, 106, 32);
  auto img = snapshot(*v);
  EXPECT_TRUE(near(img->pixel(90, 50), orange));       // 3 o'clock: on the arc
  EXPECT_EQ(img->pixel(10, 50).alpha, 0);              // 9 o'clock: not drawn
  EXPECT_TRUE(near(img->pixel(50, 10), orange, 0.1));  // the start, with its round cap
  // The path starts at x = 50; the round cap adds half the line width, 3 points, to its left, and
  // x = 48 lies within that.
  EXPECT_TRUE(near(img->pixel(48, 10), orange, 0.1));  // the cap reaches past the start

  // The fraction is of the path's length: half of the 180 degrees ends the stroke at 3 o'clock.
  arc->setStrokeEnd(0.5);  // only the first quarter circle
  img = snapshot(*v);
  // This point is about 28 right of and 28 above the centre, a distance near 40, so it is on the
  // arc at 45 degrees.
  EXPECT_TRUE(near(img->pixel(78, 22), orange, 0.1));  // between 12 and 3
  EXPECT_EQ(img->pixel(78, 78).alpha, 0);              // between 3 and 6: cut off
}

TEST_F(Drawing, CornerRadiusClipsTheCornersOnly) {
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 100, 100));
  v->setBackgroundColor(Color::redColor());
  v->setCornerRadius(20);
  v->setClipsToBounds(true);
  // The child covers the whole parent, so the blue pixels test the clipping of subviews, not just
  // the shape of the parent's own background.
  auto child = std::make_shared<View>(core::Rect::make(0, 0, 100, 100));
  child->setBackgroundColor(Color::blueColor());
  v->addSubview(child);
  auto img = snapshot(*v);
  // The corner's circle is centred at (20, 20) with radius 20. Pixel (1, 1) is about 26 from there
  // and is cut; (10, 10) is about 13 away and stays.
  EXPECT_EQ(img->pixel(1, 1).alpha, 0);  // outside the rounded corner
  EXPECT_EQ(img->pixel(98, 98).alpha, 0);
  EXPECT_TRUE(near(img->pixel(50, 1), {0, 0, 1, 1}));   // edge middle: the child shows
  EXPECT_TRUE(near(img->pixel(10, 10), {0, 0, 1, 1}));  // inside the curve

  v->setClipsToBounds(false);
  img = snapshot(*v);
  EXPECT_TRUE(near(img->pixel(1, 1), {0, 0, 1, 1}));  // no clipping: the child's corner shows
}

TEST_F(Drawing, LabelDrawsTextInItsColourAndAlignment) {
  auto label = std::make_shared<Label>(core::Rect::make(0, 0, 200, 40));
  label->setText("HHHH");
  label->setFont(Font::boldSystemFont(30));
  label->setTextColor(Color::redColor());
  label->setBackgroundColor(Color::whiteColor());
  // Counts clearly red pixels in columns x0 up to, but not including, x1. Edge pixels blended with
  // the white background have too much green and blue to count.
  auto countRed = [](const Image& img, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < img.pixelHeight(); ++y)
      for (int x = x0; x < x1; ++x) {
        Color c = img.pixel(x, y);
        if (c.red > 0.8 && c.green < 0.3 && c.blue < 0.3) ++n;
      }
    return n;
  };
  auto img = snapshot(*label);
  EXPECT_GT(countRed(*img, 0, 100), 100);
  EXPECT_EQ(countRed(*img, 150, 200), 0);  // left aligned: the right end is empty
  // The background fills the label out to its corner, not just behind the text.
  EXPECT_TRUE(near(img->pixel(199, 0), {1, 1, 1, 1}));

  // The same text must now leave the left end empty instead of the right.
  label->setTextAlignment(TextAlignment::Right);
  img = snapshot(*label);
  EXPECT_EQ(countRed(*img, 0, 50), 0);
  EXPECT_GT(countRed(*img, 100, 200), 100);

  // A label's size follows its text and font.
  core::Size small = Label().sizeThatFits({1000, 1000});
  // Without text there is no width, however much room is offered.
  EXPECT_EQ(small.width, 0);
  // The offer is far larger than the text, so the result is the text's own size. The ranges below
  // are loose because glyph widths depend on the face.
  core::Size s = label->sizeThatFits({1000, 1000});
  EXPECT_GT(s.width, 60);
  EXPECT_LT(s.width, 140);
  EXPECT_GT(s.height, 30);
}

TEST_F(Drawing, TextLayerDrawsItsNamedFontFromTheTopInItsAlignment) {
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 120, 60));
  v->setBackgroundColor(Color::whiteColor());
  auto text = TextLayer::make();
  text->setFrame(core::Rect::make(0, 0, 120, 60));
  text->setString("88");
  text->setFont("OpenSans-Regular");
  text->setFontSize(20);
  text->setForegroundColor(Color::redColor());
  v->layer()->addSublayer(text);
  // Columns and rows holding red ink.
  auto inkSpan = [](const Image& img, bool columns) {
    int first = -1, last = -1;
    for (int y = 0; y < img.pixelHeight(); ++y)
      for (int x = 0; x < img.pixelWidth(); ++x) {
        Color c = img.pixel(x, y);
        if (c.red > 0.8 && c.green < 0.5) {
          int at = columns ? x : y;
          if (first < 0 || at < first) first = at;
          last = std::max(last, at);
        }
      }
    return std::pair{first, last};
  };
  // The range in which the middle of the ink must fall, for a layer 120 points wide.
  struct Case {
    TextAlignment alignment;
    double centreMin, centreMax;
  };
  // The face name given above is resolved to its family name.
  EXPECT_EQ(text->fontFamily(), "Open Sans");
  std::vector<int> widths;
  for (const auto& c :
       {Case{TextAlignment::Left, 0, 30}, Case{TextAlignment::Center, 55, 65}, Case{TextAlignment::Right, 90, 120}}) {
    text->setAlignmentMode(c.alignment);
    auto img = snapshot(*v);
    auto [left, right] = inkSpan(*img, true);
    // Stops the test if nothing was drawn, since -1 would make the position checks meaningless.
    ASSERT_GE(left, 0);
    EXPECT_GE((left + right) / 2.0, c.centreMin);
    EXPECT_LE((left + right) / 2.0, c.centreMax);
    auto [top, bottom] = inkSpan(*img, false);
    // The layer is 60 high, so ink that ends above row 30 lies wholly in the upper half.
    EXPECT_LT(bottom, 30) << "drawn from the top, not centred";
    widths.push_back(right - left);
  }
  // The pinned family sets the digits wider: the named face is really the one drawn.
  text->setFont("HelveticaNeue");
  // This name is not kept as a family of its own: it resolves to the system one.
  EXPECT_EQ(text->fontFamily(), kSystemFontFamily);
  auto [left, right] = inkSpan(*snapshot(*v), true);
  // The last width was taken with right alignment, which is still set, so the face is the one
  // thing that differs.
  EXPECT_NE(right - left, widths.back());
}

TEST_F(Drawing, CustomTextRectHookMovesTheText) {
  // A label that draws its text in the lower part of its bounds.
  struct LowLabel : Label {
    using Label::Label;
    // Moves the top down by 25 and takes 25 off the height, so the bottom edge stays put: bounds
    // 100 high give a text area from 25 to 100.
    void drawTextInRect(const core::Rect& r) override {
      Label::drawTextInRect(core::Rect::make(r.origin.x, r.origin.y + 25, r.size.width, r.size.height - 25));
    }
  };
  auto label = std::make_shared<LowLabel>(core::Rect::make(0, 0, 100, 100));
  label->setText("H");
  label->setFont(Font::boldSystemFont(40));
  auto img = snapshot(*label);
  int firstInk = -1;
  // Searches from the top and stops at the first row with ink. If nothing is drawn, firstInk stays
  // -1 and the last check fails.
  for (int y = 0; y < 100 && firstInk < 0; ++y)
    for (int x = 0; x < 100; ++x)
      if (img->pixel(x, y).alpha > 0.5) {
        firstInk = y;
        break;
      }
  // The 40 pt glyph is centred in the lower 75 points: it starts below y = 25 + (75 - 48) / 2.
  EXPECT_GT(firstInk, 35);
}

TEST_F(Drawing, OpacityBackgroundBorderAndHiddenViews) {
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 40, 40));
  v->setBackgroundColor(Color::whiteColor());
  auto a = std::make_shared<View>(core::Rect::make(0, 0, 20, 20));
  a->setBackgroundColor(Color::blackColor());
  // Half-transparent black over white gives 0.5 in each colour channel, while the result stays
  // opaque because the white below is.
  a->setAlpha(0.5);
  v->addSubview(a);
  auto h = std::make_shared<View>(core::Rect::make(20, 0, 20, 20));
  h->setBackgroundColor(Color::blackColor());
  h->setHidden(true);
  v->addSubview(h);
  auto b = std::make_shared<View>(core::Rect::make(0, 20, 20, 20));
  b->layer()->setBorderWidth(4);
  b->layer()->setBorderColor(Color::blueColor());
  v->addSubview(b);
  auto img = snapshot(*v);
  EXPECT_TRUE(near(img->pixel(10, 10), {0.5, 0.5, 0.5, 1}));
  EXPECT_TRUE(near(img->pixel(30, 10), {1, 1, 1, 1}));
  // The border lies inside the bounds: x = 1 falls in its 4-point left edge, while (10, 30) is in
  // the unfilled middle and shows the parent's white.
  EXPECT_TRUE(near(img->pixel(1, 30), {0, 0, 1, 1}));
  EXPECT_TRUE(near(img->pixel(10, 30), {1, 1, 1, 1}));
}

TEST_F(Drawing, ScaleTransformAndContentsGravityWithNearestMagnification) {
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 100, 100));
  auto l = Layer::make();
  l->setFrame(core::Rect::make(25, 25, 50, 50));
  l->setBackgroundColor(Color::redColor());
  l->setTransform(core::AffineTransform::makeScale(2, 2));
  v->layer()->addSublayer(l);
  // frame() includes the transform: doubling 50 x 50 about its centre (50, 50) gives the full 100
  // x 100.
  EXPECT_EQ(l->frame(), core::Rect::make(0, 0, 100, 100));
  auto img = snapshot(*v);
  // Before scaling, the layer began at (25, 25), so red at (2, 2) comes from the transform.
  EXPECT_TRUE(near(img->pixel(2, 2), {1, 0, 0, 1}));

  // A 2 x 1 image (black, white) stretched to 100 x 100 with nearest magnification: hard edge.
  uint8_t px[] = {0, 0, 0, 255, 255, 255, 255, 255};
  // The transform is reset before the new frame is set, because the two are linked, as the check
  // above shows.
  l->setTransform(core::AffineTransform::identity());
  l->setFrame(core::Rect::make(0, 0, 100, 100));
  // Clears the red so that areas the image leaves free read as alpha 0 in the aspect-fit check.
  l->setBackgroundColor(std::nullopt);
  l->setContents(Image::fromRGBA(2, 1, px));
  l->setMagnificationFilter(MagnificationFilter::Nearest);
  img = snapshot(*v);
  // The two source pixels meet at x = 50. Smooth scaling would give greys on both sides of it;
  // nearest leaves pure black and white.
  EXPECT_TRUE(near(img->pixel(48, 50), {0, 0, 0, 1}));
  EXPECT_TRUE(near(img->pixel(51, 50), {1, 1, 1, 1}));
  // Aspect fit keeps the 2:1 shape, centred: the top rows stay empty.
  l->setContentsGravity(ContentsGravity::ResizeAspect);
  img = snapshot(*v);
  // Fitted, the image is 100 x 50 and covers rows 25 to 75, so row 10 is empty and row 50 is not.
  EXPECT_EQ(img->pixel(50, 10).alpha, 0);
  EXPECT_TRUE(near(img->pixel(10, 50), {0, 0, 0, 1}));
}

TEST_F(Drawing, PlayerLayerShowsTheCurrentFrameByGravity) {
  struct Frames : VideoFrameSource {
    std::shared_ptr<Image> currentFrameImage() override { return frame; }
    std::shared_ptr<Image> frame;
  };
  auto source = std::make_shared<Frames>();
  source->frame = Image::filled(40, 20, Color::greenColor());  // 2:1
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 40, 40));
  auto player = PlayerLayer::make();
  player->setFrame(v->bounds());
  player->setBackgroundColor(Color::blackColor());
  v->layer()->addSublayer(player);
  // A layer counts as live while it has a player: setting one adds to the count and clearing it
  // takes it away again.
  EXPECT_EQ(livePlayerLayerCount(), 0);
  player->setPlayer(source);
  EXPECT_EQ(livePlayerLayerCount(), 1);
  auto img = snapshot(*v);
  // The 40 x 20 frame fits at full width and covers rows 10 to 30; row 5 shows the layer's black
  // background.
  EXPECT_TRUE(near(img->pixel(20, 5), {0, 0, 0, 1}));  // letterbox bar (aspect fit)
  EXPECT_TRUE(near(img->pixel(20, 20), {0, 1, 0, 1}));
  player->setVideoGravity(VideoGravity::ResizeAspectFill);
  // To fill the square the frame is doubled to 80 x 40 and its sides are cut, so row 5 now shows
  // video.
  EXPECT_TRUE(near(snapshot(*v)->pixel(20, 5), {0, 1, 0, 1}));
  source->frame = Image::filled(40, 20, Color::redColor());  // the next frame
  // Nothing was called on the layer after the swap: the new picture appears because each snapshot
  // asks the source again.
  EXPECT_TRUE(near(snapshot(*v)->pixel(20, 20), {1, 0, 0, 1}));
  player->setPlayer(nullptr);
  EXPECT_EQ(livePlayerLayerCount(), 0);
}

TEST_F(Drawing, PatternColourTilesItsImage) {
  uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255};  // red, blue
  auto tile = Image::fromRGBA(2, 1, px);
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 8, 2));
  v->setBackgroundColor(Color::patternImage(tile));
  auto img = snapshot(*v);
  // Even columns are red and odd ones blue. Reading row 1 of a tile one pixel high also shows that
  // it repeats downwards.
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(near(img->pixel(x, 1), x % 2 ? Color(0, 0, 1, 1) : Color(1, 0, 0, 1))) << x;
}

TEST_F(Drawing, ImagesLoadByNameAtTheirScaleAndRoundTripThroughPNG) {
  std::string dir = ::testing::TempDir() + "ui_bundle";
  std::filesystem::create_directories(dir + "/images");
  uint8_t px[4 * 6];
  for (int i = 0; i < 6; ++i) {
    // Red runs 0, 40 up to 200, so swapped or shifted pixels would show in the comparison below.
    // Full alpha keeps premultiplying from changing the values.
    px[i * 4] = uint8_t(i * 40);
    px[i * 4 + 1] = 10;
    px[i * 4 + 2] = 20;
    px[i * 4 + 3] = 255;
  }
  auto img = Image::fromRGBA(3, 2, px, 1);
  ASSERT_TRUE(img->writePNG(dir + "/plain.png"));
  // The same 3 x 2 pixels go under a name with a scale suffix and into the images folder, to test
  // both parts of the lookup.
  ASSERT_TRUE(img->writePNG(dir + "/images/icon@2x.png"));

  auto plain = Image::named("plain", dir);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), (core::Size{3, 2}));
  EXPECT_TRUE(Image::named("plain.png", dir));
  auto icon = Image::named("icon", dir);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->scale(), 2);
  // The size is in points: 3 x 2 pixels divided by scale 2.
  EXPECT_EQ(icon->size(), (core::Size{1.5, 1}));
  EXPECT_FALSE(Image::named("missing", dir));
  // The file that this path leads to exists, so the result can't come from a missing file.
  EXPECT_FALSE(Image::named("../plain", dir + "/images"));  // names never leave the bundle
  EXPECT_EQ(plain->rgbaPixels(), std::vector<uint8_t>(px, px + sizeof px));

  // Bad input: not a PNG, a truncated PNG.
  EXPECT_FALSE(Image::fromPNGData({1, 2, 3}));
  auto data = img->pngData();
  data.resize(data.size() / 2);
  EXPECT_FALSE(Image::fromPNGData(data));
  std::filesystem::remove_all(dir);
}

TEST_F(Drawing, OrientationsDrawTheStoredPixelsUpright) {
  // Stored 2 x 1: red, blue. Each orientation puts the red pixel at a known place.
  uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255};
  auto base = Image::fromRGBA(2, 1, px);
  // One row for each orientation. For example, Left turns the stored row anticlockwise, so red, at
  // its left end, lands at the bottom: (0, 1) in a 1 x 2 image.
  struct Case {
    ImageOrientation o;
    int w, h;    // upright size
    int rx, ry;  // where red lands
  } cases[] = {
      {ImageOrientation::Up, 2, 1, 0, 0},           {ImageOrientation::Down, 2, 1, 1, 0},
      {ImageOrientation::Left, 1, 2, 0, 1},         {ImageOrientation::Right, 1, 2, 0, 0},
      {ImageOrientation::UpMirrored, 2, 1, 1, 0},   {ImageOrientation::DownMirrored, 2, 1, 0, 0},
      {ImageOrientation::LeftMirrored, 1, 2, 0, 0}, {ImageOrientation::RightMirrored, 1, 2, 0, 1},
  };
  for (const auto& c : cases) {
    auto img = base->withOrientation(c.o);
    EXPECT_EQ(img->size(), (core::Size{double(c.w), double(c.h)})) << int(c.o);
    // Writing the PNG applies the orientation to the pixels; decoding it gives a plain upright
    // image whose pixels can be read directly.
    auto upright = Image::fromPNGData(img->pngData());
    ASSERT_TRUE(upright);
    ASSERT_EQ(upright->pixelWidth(), c.w);
    EXPECT_TRUE(near(upright->pixel(c.rx, c.ry), {1, 0, 0, 1})) << int(c.o);
  }
}

TEST_F(Drawing, ImageContextsAndTemplateTinting) {
  // 10 x 10 points at scale 2 make 20 x 20 pixels. Drawing is in points but the checks are in
  // pixels: pixel 15 is point 7.5, in the right half.
  auto img = renderImage({10, 10}, false, 2, [](cairo_t*) {
    auto mask = Image::filled(4, 4, Color(0, 0, 0, 1))->imageWithRenderingMode(ImageRenderingMode::AlwaysTemplate);
    mask->drawInRect(currentContext(), core::Rect::make(0, 0, 5, 10), 1.0, Color::greenColor());
    // This image gets the same green tint but is no template, so the tint must have no effect.
    Image::filled(4, 4, Color::redColor())
        ->drawInRect(currentContext(), core::Rect::make(5, 0, 5, 10), 1.0, Color::greenColor());
  });
  EXPECT_EQ(img->pixelWidth(), 20);
  EXPECT_EQ(img->scale(), 2);
  EXPECT_TRUE(near(img->pixel(2, 2), {0, 1, 0, 1}));   // template: tint through its alpha
  EXPECT_TRUE(near(img->pixel(15, 2), {1, 0, 0, 1}));  // original: its own colours

  beginImageContext({4, 4}, true, 1);
  ASSERT_TRUE(currentContext());
  // The image has to be taken before the context is ended, as the context is gone afterwards.
  auto opaque = imageFromCurrentImageContext();
  endImageContext();
  EXPECT_FALSE(currentContext());
  // Nothing was drawn: an opaque context starts out black instead of clear.
  EXPECT_TRUE(near(opaque->pixel(0, 0), {0, 0, 0, 1}));
}

TEST_F(Drawing, HexAndNamedColours) {
  EXPECT_TRUE(near(Color::fromHex("FFFFFF"), {1, 1, 1, 1}, 1e-9));
  EXPECT_TRUE(near(Color::fromHex("d1d1d1"), {209 / 255.0, 209 / 255.0, 209 / 255.0, 1}, 1e-9));
  // The prefix is skipped and the alpha comes from the argument; hex 80 is 128.
  EXPECT_TRUE(near(Color::fromHex("0xFF8000", 0.5), {1, 128 / 255.0, 0, 0.5}, 1e-9));
  EXPECT_TRUE(near(Color::fromHex("zz", 0.3), {0, 0, 0, 0.3}, 1e-9));  // no digits: black

  std::string table = ::testing::TempDir() + "colors.json";
  {
    std::FILE* f = std::fopen(table.c_str(), "w");
    // An entry is either a pair for light and dark or one value for both. Eight digits end in the
    // alpha: 80 gives 128 / 255.
    std::fputs(R"({"Color_Text_Title": {"light": "111111", "dark": "EEEEEE"}, "Plain": "FF000080"})", f);
    std::fclose(f);
  }
  ASSERT_TRUE(Color::loadNamedTable(table));
  auto title = Color::named("Color_Text_Title");
  ASSERT_TRUE(title);
  EXPECT_TRUE(near(title->resolved(UserInterfaceStyle::Light), Color::fromHex("111111"), 1e-9));
  EXPECT_TRUE(near(title->resolved(UserInterfaceStyle::Dark), Color::fromHex("EEEEEE"), 1e-9));
  EXPECT_TRUE(near(Color::named("Plain")->resolved(UserInterfaceStyle::Dark), {1, 0, 0, 128 / 255.0}, 1e-9));
  EXPECT_FALSE(Color::named("Missing"));
  EXPECT_FALSE(Color::loadNamedTable(table + ".absent"));

  // A view in a named colour draws the variant of the current style.
  auto v = std::make_shared<View>(core::Rect::make(0, 0, 2, 2));
  v->setBackgroundColor(*title);
  // The style changes after the colour was set on the view, so a dark pixel proves that the
  // variant is picked when drawing.
  setCurrentUserInterfaceStyle(UserInterfaceStyle::Dark);
  EXPECT_TRUE(near(snapshot(*v)->pixel(0, 0), Color::fromHex("EEEEEE"), 0.01));
  std::remove(table.c_str());
}

TEST_F(Drawing, SystemFontIsPinnedAndScalesWithPointSize) {
  Font regular = Font::systemFont(17), bold = Font::boldSystemFont(17);
  EXPECT_EQ(regular.familyName(), "DejaVu Sans");
  EXPECT_TRUE(bold.isBold());
  // The weight is read from the font's name.
  EXPECT_TRUE(Font::fontWithName("HelveticaNeue-Bold", 12).isBold());
  TextStyle a{regular}, b{bold}, big{Font::systemFont(34)};
  core::Size ra = measureText("Sonvelle", a), rb = measureText("Sonvelle", b), r2 = measureText("Sonvelle", big);
  EXPECT_GT(rb.width, ra.width);
  // 34 is twice 17. The tolerance is needed because measured sizes are rounded up to whole points.
  EXPECT_NEAR(r2.width / ra.width, 2.0, 0.1);
  // Wrapping inside a width adds lines.
  TextStyle wrap{regular, Color::blackColor(), TextAlignment::Left, 0, LineBreakMode::WordWrap};
  // The style sets no line limit, and more than twice the height of one line means at least three
  // lines.
  EXPECT_GT(measureText("one two three four five six", wrap, 60).height, 2 * ra.height);
}

}  // namespace
