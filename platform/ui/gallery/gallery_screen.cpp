/*
 * Builds a demonstration screen in two steps: viewDidLoad creates the subviews and sets their
 * content and style, and viewDidLayoutSubviews gives them their frames. The controller's shared
 * pointers link the two, so loading has to come before layout. Layout depends on the view's width
 * and top safe-area inset, and it can run again without adding views. The checkered bitmaps are
 * computed pixel by pixel in checkerImage, so the screen needs no image files.
 */
#include "platform/ui/gallery/gallery_screen.h"

#include <cmath>

namespace ui::gallery {

// Splits the image into cells of size / 4 pixels and picks the colour by whether column plus row
// is odd. With size 16 a cell is 4 pixels wide: pixel (5, 0) lies in column 1, row 0 and gets a,
// while (0, 0) gets b. Size must be at least 4, since a smaller one makes the divisor 0.
std::shared_ptr<Image> checkerImage(int size, Color a, Color b) {
  std::vector<uint8_t> px(size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Color c = ((x / (size / 4)) + (y / (size / 4))) % 2 ? a : b;
      uint8_t* p = &px[(size_t(y) * size + x) * 4];
      // Rounds instead of truncating, so a component of 0.5 (127.5) is stored as 128.
      p[0] = uint8_t(std::lround(c.red * 255));
      p[1] = uint8_t(std::lround(c.green * 255));
      p[2] = uint8_t(std::lround(c.blue * 255));
      p[3] = uint8_t(std::lround(c.alpha * 255));
    }
  return Image::fromRGBA(size, size, px.data(), 1);
}

void GalleryViewController::viewDidLoad() {
  setTitle("Gallery");
  auto root = view();
  root->setBackgroundColor(Color::fromHex("0xF2F2F7"));

  titleLabel = std::make_shared<Label>();
  titleLabel->setText("Sonvelle UI");
  titleLabel->setFont(Font::boldSystemFont(28));
  root->addSubview(titleLabel);

  bodyLabel = std::make_shared<Label>();
  bodyLabel->setText("Views, layers, controls and text, drawn with Cairo and Pango in one pinned font.");
  bodyLabel->setFont(Font::systemFont(13));
  bodyLabel->setTextColor(Color::darkGrayColor());
  bodyLabel->setNumberOfLines(0);
  root->addSubview(bodyLabel);

  // Gradient (top to bottom, red to blue).
  gradientView = std::make_shared<View>();
  auto gradient = GradientLayer::make();
  gradient->setColors({Color::redColor(), Color::blueColor()});
  // Index 0 matters: viewDidLayoutSubviews finds the gradient again as the first sublayer.
  gradientView->layer()->insertSublayer(gradient, 0);
  root->addSubview(gradientView);

  roundedView = std::make_shared<View>();
  roundedView->setBackgroundColor(Color::rgb255(255, 106, 32));
  roundedView->setCornerRadius(20);
  roundedView->setClipsToBounds(true);
  root->addSubview(roundedView);

  // A progress ring: grey track, orange arc from 12 o'clock, round caps.
  ringView = std::make_shared<View>();
  ringTrack = ShapeLayer::make();
  ring = ShapeLayer::make();
  for (auto& l : {ringTrack, ring}) {
    l->setFillColor(std::nullopt);
    l->setLineWidth(6);
    l->setLineCap(LineCap::Round);
    ringView->layer()->addSublayer(l);
  }
  ringTrack->setStrokeColor(Color::rgb255(112, 112, 112));
  ring->setStrokeColor(Color::rgb255(255, 106, 32));
  root->addSubview(ringView);

  patternView = std::make_shared<View>();
  patternView->setBackgroundColor(Color::patternImage(checkerImage(16, Color::whiteColor(), Color::lightGrayColor())));
  root->addSubview(patternView);

  systemButton = Button::buttonWithType(ButtonType::System);
  systemButton->setTitle("System button", ControlStateNormal);
  systemButton->titleLabel()->setFont(Font::systemFont(17));
  // The action holds a plain pointer to this controller and does not keep it alive, so the button
  // must not fire after the controller is gone.
  systemButton->addTarget(this, "tapped", ControlEventTouchUpInside, [this](Control&, const Event*) { ++buttonTaps; });
  root->addSubview(systemButton);

  filledButton = Button::buttonWithType(ButtonType::Custom);
  filledButton->setTitle("Create new", ControlStateNormal);
  filledButton->titleLabel()->setFont(Font::boldSystemFont(17));
  filledButton->setBackgroundColor(Color::rgb255(248, 54, 0));
  filledButton->setCornerRadius(10);
  filledButton->setClipsToBounds(true);
  root->addSubview(filledButton);

  slider = std::make_shared<Slider>();
  slider->setValue(0.6);
  root->addSubview(slider);

  toggle = std::make_shared<Switch>();
  toggle->setOn(true);
  root->addSubview(toggle);

  progress = std::make_shared<ProgressView>();
  progress->setProgress(0.35);
  root->addSubview(progress);

  spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Large);
  spinner->color = Color::darkGrayColor();
  spinner->startAnimating();
  root->addSubview(spinner);

  field = std::make_shared<TextField>();
  field->placeholder = "Search tracks";
  field->borderStyle = TextBorderStyle::RoundedRect;
  root->addSubview(field);

  imageView = std::make_shared<ImageView>(checkerImage(32, Color::blackColor(), Color::whiteColor()));
  imageView->setContentMode(ContentMode::ScaleAspectFit);
  root->addSubview(imageView);

  templateView = std::make_shared<ImageView>(checkerImage(32, Color::blackColor(), Color::clearColor())
                                                 ->imageWithRenderingMode(ImageRenderingMode::AlwaysTemplate));
  templateView->setTintColor(Color::rgb255(52, 199, 89));
  root->addSubview(templateView);
}

void GalleryViewController::viewDidLayoutSubviews() {
  core::Rect b = view()->bounds();
  double top = view()->safeAreaInsets().top + 44 + 12;
  double w = b.size.width - 40;
  View::performWithoutAnimation([&] {
    titleLabel->setFrame(core::Rect::make(20, top, w, 34));
    bodyLabel->setFrame(core::Rect::make(20, top + 38, w, 36));
    double y = top + 86;
    gradientView->setFrame(core::Rect::make(20, y, 100, 100));
    // The sublayer sits in the view's own coordinates, so it takes the bounds and not the frame.
    gradientView->layer()->sublayers().front()->setFrame(gradientView->bounds());
    roundedView->setFrame(core::Rect::make(137, y, 100, 100));
    ringView->setFrame(core::Rect::make(254, y, 100, 100));
    core::Point c{50, 50};
    ringTrack->setPath(BezierPath::withArcCenter(c, 40, -M_PI / 2, 3 * M_PI / 2, true));
    // The arc sweeps 0.42 of a turn, 151.2 degrees from the top. Radius 40 plus half the 6-point
    // line reaches 43, within the 50 points between centre and edge.
    ring->setPath(BezierPath::withArcCenter(c, 40, -M_PI / 2, -M_PI / 2 + 0.42 * 2 * M_PI, true));
    // Each advance of y is the height of the row just placed plus a gap of 16: 100 + 16 here, then
    // 60 + 16, 44 + 16, 31 + 16 and 4 + 16.
    y += 116;
    patternView->setFrame(core::Rect::make(20, y, 100, 60));
    imageView->setFrame(core::Rect::make(137, y, 60, 60));
    templateView->setFrame(core::Rect::make(214, y, 60, 60));
    spinner->setFrame(core::Rect::make(300, y + 11, 37, 37));
    y += 76;
    systemButton->setFrame(core::Rect::make(20, y, 160, 44));
    // On a view 375 wide, w is 335 and this button is 160 wide. It ends at 355, which leaves the
    // same margin of 20 as on the left.
    filledButton->setFrame(core::Rect::make(195, y, w - 175, 44));
    y += 60;
    slider->setFrame(core::Rect::make(20, y, w - 70, 31));
    toggle->setFrame(core::Rect::make(b.size.width - 71, y, 51, 31));
    y += 47;
    progress->setFrame(core::Rect::make(20, y, w, 4));
    y += 20;
    field->setFrame(core::Rect::make(20, y, w, 36));
  });
}

}  // namespace ui::gallery
