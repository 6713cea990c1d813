// Designable buttons and views: follow-up steps, gradients by pixel, touch dimming by
// injected touches, the image-above-title insets and the fixed-purpose views.
#include "app/services/app_bundle.h"
#include "app/services/custom_label.h"
#include "app/services/mrw_designable_button.h"
#include "app/services/mrw_designable_vertical_button.h"
#include "app/services/mrw_designable_view.h"
#include "app/services/mrw_feature_button.h"
#include "app/services/mrw_gradient_button.h"
#include "app/services/services_test_fixture.h"
#include "app/services/theme_type_view.h"

namespace {

using namespace sonvelle;
using R = core::Rect;
using ui::Color;
using ui::testing::near;

class Designables : public sonvelle::testing::ServicesTest {
protected:
  // A window whose root view holds the view.
  void host(const std::shared_ptr<ui::View>& view) {
    auto vc = std::make_shared<ui::ViewController>();
    makeWindow(vc);
    vc->view()->addSubview(view);
    // Laid out at once, so that injected touches find the view at its final place.
    window->layoutIfNeeded();
  }
};

TEST_F(Designables, DefaultsRunNoFollowUpAndCornerRadiusClips) {
  auto button = std::make_shared<MRWDesignableButton>(R::make(0, 0, 40, 40));
  // No setter has run yet, so the clear default colours have not been handed to the layer.
  EXPECT_TRUE(button->gradientLayer()->colors().empty());
  EXPECT_EQ(button->targetActionCount(), 0u);
  EXPECT_FALSE(button->clipsToBounds());

  // The fill gives the rounded corner something visible to cut away.
  button->setBackgroundColor(Color::redColor());
  button->setCornerRadius(8);
  EXPECT_TRUE(button->clipsToBounds());
  auto shot = button->snapshotImage(false, 1);
  // The centre of pixel (0, 0) is about 10.6 points from the corner circle's centre at (8, 8),
  // which is beyond the radius of 8.
  EXPECT_LT(shot->pixel(0, 0).alpha, 0.1);  // the corner is cut away
  EXPECT_TRUE(near(shot->pixel(20, 20), Color::redColor()));
}

// The button and the view share the rule; run it on either.
template <class Designable>
void checkGradientDirections(Designable& target) {
  // Both colours are set before the picture is taken, because a colour not yet set counts as clear
  // and would fade the other one out.
  target.setGradientColorFrom(Color::redColor());
  target.setGradientColorTo(Color::blueColor());
  target.layoutIfNeeded();
  auto shot = target.snapshotImage(false, 1);
  // Rows 1 and 38 of 40 lie just inside the two ends, where the blend has already begun by about
  // four percent; hence the tolerance of 0.1.
  EXPECT_TRUE(near(shot->pixel(20, 1), Color::redColor(), 0.1));
  EXPECT_TRUE(near(shot->pixel(20, 38), Color::blueColor(), 0.1));
  target.setGradientColorTypeVertical(true);
  shot = target.snapshotImage(false, 1);
  // The same distances from the edge, now measured along the middle row, because the vertical flag
  // makes the colours run from left to right.
  EXPECT_TRUE(near(shot->pixel(1, 20), Color::redColor(), 0.1));
  EXPECT_TRUE(near(shot->pixel(38, 20), Color::blueColor(), 0.1));
  target.setGradientColorTypeVertical(false);  // the points are left as they are
  shot = target.snapshotImage(false, 1);
  // Were the gradient top to bottom again, this pixel halfway down would be a mix of red and blue
  // instead of red.
  EXPECT_TRUE(near(shot->pixel(1, 20), Color::redColor(), 0.1));
}

TEST_F(Designables, GradientRunsTopToBottomUntilTheFlagTurnsItSideways) {
  auto view = std::make_shared<MRWDesignableView>(R::make(0, 0, 40, 40));
  checkGradientDirections(*view);
  auto button = std::make_shared<MRWDesignableButton>(R::make(0, 0, 40, 40));
  checkGradientDirections(*button);
}

TEST_F(Designables, ImageContentModes) {
  auto button = std::make_shared<MRWDesignableButton>(R::make(0, 0, 40, 40));
  // 1 and 2 pick the two aspect modes, while 5 and 0 both end at ScaleToFill; the mode is printed
  // on failure to tell which pair broke.
  for (auto [mode, fitting] : {std::pair{1L, ui::ContentMode::ScaleAspectFit},
                               {2L, ui::ContentMode::ScaleAspectFill},
                               {5L, ui::ContentMode::ScaleToFill},
                               {0L, ui::ContentMode::ScaleToFill}}) {
    button->setImageContentMode(mode);
    EXPECT_EQ(button->imageView()->contentMode(), fitting) << mode;
  }
}

TEST_F(Designables, TouchEffectDimsWhilePressed) {
  auto button = std::make_shared<MRWDesignableButton>(R::make(50, 50, 100, 40));
  host(button);
  button->setEnableTouchEffect(true);
  button->setEnableTouchEffect(true);
  EXPECT_EQ(button->targetActionCount(), 3u);  // registering again adds nothing

  ui::TouchInjector fingers(*window);
  // (100, 70) is the centre of the button, which covers x from 50 to 150 and y from 50 to 90.
  fingers.down({100, 70});
  EXPECT_EQ(button->alpha(), 0.5);
  fingers.up({100, 70});
  EXPECT_EQ(button->alpha(), 1.0);

  fingers.down({100, 70});
  // The finger leaves the button before it lifts, so this release takes another path than the one
  // above and must end the dimming too.
  fingers.move({300, 400});
  fingers.up({300, 400});
  EXPECT_EQ(button->alpha(), 1.0);  // lifted outside

  button->setEnableTouchEffect(false);
  fingers.down({100, 70});
  EXPECT_EQ(button->alpha(), 1.0);
  // Ends the touch, so that no finger stays down when the test finishes.
  fingers.up({100, 70});
}

TEST_F(Designables, VerticalButtonPutsTheImageAboveTheTitle) {
  auto button = std::make_shared<MRWDesignableVerticalButton>(R::make(0, 0, 100, 100));
  // The first layout is done before the frames are set by hand, so that a pending pass does not
  // replace them.
  button->layoutIfNeeded();
  button->imageView()->setFrame(R::make(0, 0, 24, 24));
  button->titleLabel()->setFrame(R::make(0, 0, 40, 14));
  button->setCenterVertically(6);
  // Image, spacing and title stack to 24 + 6 + 14 = 44. The image's top inset is -(44 - 24) = -20,
  // and its right inset is the negated title width of 40.
  EXPECT_EQ(button->imageEdgeInsets(), (core::EdgeInsets{-20, 0, 0, -40}));
  // The title mirrors this: its left inset is the negated image width of 24, and its bottom inset
  // is -(44 - 14) = -30.
  EXPECT_EQ(button->titleEdgeInsets(), (core::EdgeInsets{0, -24, -30, 0}));
  // The bottom inset of 14 equals the title's height.
  EXPECT_EQ(button->contentEdgeInsets(), (core::EdgeInsets{0, 0, 14, 0}));
}

TEST_F(Designables, FeatureButtonTakesItsShapeOnceOnPhones) {
  auto button = std::make_shared<MRWFeatureButton>(R::make(0, 0, 300, 100));
  button->layoutIfNeeded();
  // The height grows from 100 to 140 and the top moves up by 20, so the middle stays at y = 50.
  EXPECT_EQ(button->frame(), R::make(0, -20, 300, 140));
  // Puts the old frame back and forces another pass; a second reshape would show as a height of
  // 140.
  button->setFrame(R::make(0, 0, 300, 100));
  button->setNeedsLayout();
  button->layoutIfNeeded();
  EXPECT_EQ(button->frame().height(), 100);  // only once

  // The profile changes before the second button is made and laid out, so its only pass runs on
  // the tablet.
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  auto padButton = std::make_shared<MRWFeatureButton>(R::make(0, 0, 300, 100));
  padButton->layoutIfNeeded();
  EXPECT_EQ(padButton->frame().height(), 100);
  // The flag is set although the frame stayed the same, so the pass counts as done on a tablet
  // too.
  EXPECT_TRUE(padButton->boolViewAdjusted);
}

TEST_F(Designables, GradientButtonAndViewTakeTheirColoursOnce) {
  auto button = std::make_shared<MRWGradientButton>(R::make(0, 0, 40, 40));
  button->setGradientColor(Color::redColor(), Color::blueColor(), true);
  // Differs from the first call in both colours and direction, so the checks below would notice if
  // it took effect.
  button->setGradientColor(Color::greenColor(), Color::greenColor(), false);
  EXPECT_EQ(button->gradientLayer->colors(), (std::vector<Color>{Color::redColor(), Color::blueColor()}));
  // Here true means top to bottom, starting at (0.5, 0). It is the reverse of the designables'
  // vertical flag, which starts at (0, 0.5) and runs sideways.
  EXPECT_EQ(button->gradientLayer->startPoint(), (core::Point{0.5, 0}));
  // The gradient layer has to follow the button's new size during layout, even though the colours
  // are fixed.
  button->setFrame(R::make(0, 0, 80, 20));
  button->layoutIfNeeded();
  EXPECT_EQ(button->gradientLayer->frame(), R::make(0, 0, 80, 20));

  auto view = std::make_shared<MRWGradienView>(R::make(0, 0, 40, 40));
  // False runs sideways here, which is why the samples are taken at the left and right ends of the
  // middle row.
  view->setGradientColor(Color::redColor(), Color::blueColor(), false);
  auto shot = view->snapshotImage(false, 1);
  EXPECT_TRUE(near(shot->pixel(1, 20), Color::redColor(), 0.1));
  EXPECT_TRUE(near(shot->pixel(38, 20), Color::blueColor(), 0.1));
}

TEST_F(Designables, CustomLabelDrawsInItsLower75Points) {
  auto plain = std::make_shared<ui::Label>(R::make(0, 0, 200, 100));
  auto lowered = std::make_shared<customLabel>(R::make(0, 0, 200, 100));
  // Finds the first and last picture rows that hold text. Dark text on a white ground makes a red
  // value below 0.5 count as ink, which leaves out the faint edges of the letters.
  auto inkRows = [](const std::shared_ptr<ui::Label>& label) {
    label->setText("Sonvelle");
    label->setFont(ui::Font::boldSystemFont(20));
    label->setBackgroundColor(Color::whiteColor());
    auto shot = label->snapshotImage(true, 1);
    // Both stay at -1 when no dark pixel is found.
    int first = -1, last = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (shot->pixel(x, y).red < 0.5) {
          if (first < 0) first = y;
          last = y;
        }
    return std::pair{first, last};
  };
  auto [plainTop, plainBottom] = inkRows(plain);
  auto [top, bottom] = inkRows(lowered);
  // An empty picture would give -1 and fail here as well.
  EXPECT_GE(top, 25);
  // The middle of the text area moves from 50 to (25 + 100) / 2 = 62.5; the 1.5 allows for whole
  // pixel rows.
  EXPECT_NEAR(top - plainTop, 12.5, 1.5);  // centred in 25..100 instead of 0..100
  EXPECT_NEAR(bottom - plainBottom, 12.5, 1.5);
  EXPECT_TRUE(DesigningViewController().prefersStatusBarHidden());
}

TEST_F(Designables, ThemeTileMarksItsSelection) {
  auto tile = std::make_shared<ThemeTypeView>(R::make(0, 0, 80, 80));
  tile->markToolAsSelected(true);  // outlets not set yet: nothing happens
  EXPECT_FALSE(tile->boolToolIsSelected);

  tile->selectionView = std::make_shared<ui::View>();
  tile->ttBtn = std::make_shared<ui::Button>();
  tile->markToolAsSelected(true);
  EXPECT_FALSE(tile->selectionView->isHidden());
  EXPECT_EQ(tile->ttBtn->titleColorForState(ui::ControlStateNormal), Color::whiteColor());
  tile->markToolAsSelected(false);
  EXPECT_TRUE(tile->selectionView->isHidden());
  EXPECT_FALSE(tile->boolToolIsSelected);
  auto title = tile->ttBtn->titleColorForState(ui::ControlStateNormal);
  ASSERT_TRUE(title);
  // Resolved for the light style before comparing, since a named colour may differ between styles.
  EXPECT_TRUE(near(title->resolved(ui::UserInterfaceStyle::Light), Color::fromHex("1C1C1E"), 1e-6));

  // Without the named colour the title goes back to the button's default, not the selection's white.
  Color::clearNamedTable();
  // Selecting first puts the white title in place, so that deselecting has something to undo.
  tile->markToolAsSelected(true);
  tile->markToolAsSelected(false);
  EXPECT_EQ(tile->ttBtn->titleColorForState(ui::ControlStateNormal),
            ui::Button().titleColorForState(ui::ControlStateNormal));
  // The named colours are shared by the whole process, so they are loaded again for the tests that
  // follow.
  EXPECT_TRUE(AppBundle::loadColors());
}

}  // namespace
