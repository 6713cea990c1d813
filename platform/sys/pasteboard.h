#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sys {

// Where the general pasteboard keeps its text: the desktop's clipboard when a window exists
// (the ui layer installs it), else memory.
class PasteboardStore {
public:
  virtual ~PasteboardStore() = default;
  virtual bool setText(const std::string& text) = 0;  // false when the store refused it
  virtual std::optional<std::string> text() const = 0;
};

class MemoryPasteboardStore : public PasteboardStore {
public:
  bool setText(const std::string& text) override;
  std::optional<std::string> text() const override;
  int writes = 0;

private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
};

// The general pasteboard (text only). Main thread.
class Pasteboard {
public:
  static Pasteboard& generalPasteboard();
  void setString(const std::string& text);
  std::optional<std::string> string() const;

  void setStore(std::shared_ptr<PasteboardStore> store);  // null: back to memory
  const std::shared_ptr<PasteboardStore>& store() const { return store_; }
  void resetForTesting();  // a fresh memory store

private:
  Pasteboard();
  std::shared_ptr<PasteboardStore> store_;
};

}  // namespace sys
