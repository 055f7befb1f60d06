#pragma once
// A clipboard backend held in memory, installed as the process clipboard's backend for its
// lifetime (and the grid formats registered), so that the clipboard object and the transfer
// routines are tested without a display. It counts what the clipboard object asks of it.

#include <map>
#include <string>
#include <vector>

#include "gridexport/edit/clipboard_transfer.h"
#include "platform/core/clipboard.h"

class FakeClipboard : public TClipboardBackend {
 public:
  FakeClipboard() {
    RegisterGridClipboardFormats();
    before_ = Clipboard().SetBackend(this);
  }
  ~FakeClipboard() override { Clipboard().SetBackend(before_); }
  FakeClipboard(const FakeClipboard&) = delete;
  FakeClipboard& operator=(const FakeClipboard&) = delete;

  bool Acquire() override {
    ++acquired;
    if (available) held = true;
    return available;
  }
  void Release() override {
    ++released;
    held = false;
  }
  void SetBlocks(std::vector<TClipboardBlock> blocks) override {
    ++sets;
    content.clear();
    for (const TClipboardBlock& b : blocks) content[b.format] = b.bytes.ToString();
  }
  bool HasFormat(TClipboardFormat format) override { return content.count(format) != 0; }
  std::optional<std::string> GetBlock(TClipboardFormat format) override {
    auto it = content.find(format);
    if (it == content.end()) return std::nullopt;
    return it->second;
  }

  std::map<TClipboardFormat, std::string> content;  // what the "system" clipboard holds
  bool available = true;                            // false: Acquire fails
  bool held = false;                                // between a successful Acquire and Release
  int acquired = 0, released = 0, sets = 0;

 private:
  TClipboardBackend* before_ = nullptr;
};
