// The search bar: typed text reaches the delegate (set text does not), the return key searches,
// the delegate may refuse editing, and resigning disables the cancel button.
#include "platform/ui/search_bar.h"

#include <gtest/gtest.h>

#include "platform/ui/test_support.h"

namespace ui {
namespace {

// Records the callbacks as strings in one list, so a test can compare both their order and the
// text they carried with a single EXPECT_EQ.
class RecordingSearchDelegate : public SearchBarDelegate {
public:
  bool searchBarShouldBeginEditing(SearchBar&) override {
    calls.push_back("should-begin");
    return allowEditing;
  }
  void textDidChange(SearchBar&, const std::string& text) override { calls.push_back("text " + text); }
  void searchBarSearchButtonClicked(SearchBar& bar) override { calls.push_back("search " + bar.text()); }
  void searchBarCancelButtonClicked(SearchBar&) override { calls.push_back("cancel"); }
  bool allowEditing = true;
  std::vector<std::string> calls;
};

class SearchBarTest : public testing::UITest {
protected:
  // The base SetUp runs first, then the window is made, because the bar is added to the root
  // controller's view. Layout is forced at the end so that the cancel button has its frame before
  // a test taps it.
  void SetUp() override {
    UITest::SetUp();
    makeWindow(std::make_shared<ViewController>());
    bar = std::make_shared<SearchBar>(core::Rect::make(0, 40, 375, 56));
    window->rootViewController()->view()->addSubview(bar);
    bar->delegate = recorder;
    bar->layoutIfNeeded();
  }
  std::shared_ptr<RecordingSearchDelegate> recorder = std::make_shared<RecordingSearchDelegate>();
  std::shared_ptr<SearchBar> bar;
};

// Two insertions and one deletion give "ro", "roc" and "ro" again. The setText call adds no entry,
// yet its text is what the search callback reads from the bar.
TEST_F(SearchBarTest, TypingSearchingAndCancelling) {
  ASSERT_TRUE(bar->becomeFirstResponder());
  EXPECT_TRUE(bar->searchTextField()->isFirstResponder());
  bar->searchTextField()->insertText("ro");
  bar->searchTextField()->insertText("c");
  bar->searchTextField()->deleteBackward();
  bar->setText("rock & roll");  // not a text change
  bar->searchTextField()->insertText("\n");
  // The injector works on the window, so the button's center is converted from the bar's
  // coordinates; a null target view stands for the window.
  TouchInjector(*window).tap(bar->convertPointToView(bar->cancelButton()->center(), nullptr));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"should-begin", "text ro", "text roc", "text ro",
                                                       "search rock & roll", "cancel"}));
  EXPECT_TRUE(bar->isEditing()) << "the return key leaves the keyboard up";
}

TEST_F(SearchBarTest, ARefusedEditAndAResignedBar) {
  recorder->allowEditing = false;
  EXPECT_FALSE(bar->becomeFirstResponder());
  EXPECT_FALSE(bar->isEditing());
  // With editing refused, text sent to the field must not reach the bar either.
  bar->searchTextField()->insertText("x");
  EXPECT_EQ(bar->text(), "");

  recorder->allowEditing = true;
  ASSERT_TRUE(bar->becomeFirstResponder());
  EXPECT_TRUE(bar->cancelButton()->isEnabled());
  EXPECT_TRUE(bar->resignFirstResponder());
  EXPECT_FALSE(bar->cancelButton()->isEnabled());
  EXPECT_EQ(Responder::currentFirstResponder(), nullptr);
}

}  // namespace
}  // namespace ui
