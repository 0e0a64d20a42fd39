#include "modal/buffer/text_cursor.hpp"

#include "modal/base/checked.hpp"

namespace modal {

// Offsets stay within [0, length) of their piece and piece starts within the
// text, whose length the walks check as they sum it; so the offset
// arithmetic below cannot overflow and is left unchecked on the hot paths.
// Only position_, which callers may move anywhere, goes through the checked
// operations.

namespace {

// The entries a side keeps, at most, while it walks away from the gap; when
// it holds more it drops all but the last kKeep.
constexpr std::size_t kWindow = 32;
constexpr std::size_t kKeep = 8;

}  // namespace

TextCursor::TextCursor(const TextBuffer& buffer, int32_t position)
    : buffer_(&buffer),
      position_(position),
      nextRight_(buffer.rightPieces.begin()),
      nextLeft_(buffer.leftPieces) {
  if (position >= buffer.gapIdx) {
    // Walk the right side until the piece that holds position.
    while (fetchRight()) {
      const RightEntry& e = right_.back();
      if (position < addChecked(e.start, e.piece->text.length())) {
        hasAnchor_ = true;
        j_ = static_cast<int32_t>(right_.size()) - 1;
        offset_ = position - e.start;
        return;
      }
    }
    // Beyond the end: anchor on the last byte of the text, wherever it is.
    if (right_.empty() && !fetchLeft()) return;  // the text is empty
    hasAnchor_ = true;
    j_ = right_.empty() ? -1 : static_cast<int32_t>(right_.size()) - 1;
    offset_ = pieceAt(j_).text.length() - 1;
  } else {
    // Walk the left side until the piece that holds position.
    while (fetchLeft()) {
      if (position >= left_.back().start) {
        hasAnchor_ = true;
        j_ = -static_cast<int32_t>(left_.size());
        offset_ = position - left_.back().start;
        return;
      }
    }
    // Before the start: anchor on the first byte of the text.
    if (left_.empty() && !fetchRight()) return;
    hasAnchor_ = true;
    j_ = left_.empty() ? 0 : -static_cast<int32_t>(left_.size());
    offset_ = 0;
  }
  overshoot_ = static_cast<int64_t>(position_) - (startAt(j_) + offset_);
}

int32_t TextCursor::startAt(int32_t j) const {
  return j >= 0 ? right_[static_cast<std::size_t>(j)].start
                : left_[static_cast<std::size_t>(-j - 1)].start;
}

// Appends the next non-empty right piece to right_; false when there is none.
// The anchor, when it is on the right side, is on the last entry.
bool TextCursor::fetchRight() {
  int32_t start = right_.empty()
                      ? buffer_->gapIdx
                      : addChecked(right_.back().start, right_.back().piece->text.length());
  for (; nextRight_ != buffer_->rightPieces.end(); ++nextRight_) {
    const Piece& p = *nextRight_;
    if (!p.text.empty()) {
      right_.push_back({&p, start});
      ++nextRight_;
      if (!rightKeepAll_ && right_.size() > kWindow) {
        const std::size_t drop = right_.size() - kKeep;
        right_.erase(right_.begin(), right_.begin() + static_cast<std::ptrdiff_t>(drop));
        rightSkipped_ = true;
        if (hasAnchor_ && j_ >= 0) j_ -= static_cast<int32_t>(drop);
      }
      return true;
    }
  }
  return false;
}

// Appends the next non-empty left piece to left_; false when there is none.
// The anchor, when it is on the left side, is on the last entry.
bool TextCursor::fetchLeft() {
  int32_t end = left_.empty() ? buffer_->gapIdx : left_.back().start;
  while (!nextLeft_.empty()) {
    List<Piece> node = nextLeft_;
    nextLeft_ = node.tail();
    const int32_t length = node.head().text.length();
    if (length != 0) {
      left_.push_back({std::move(node), subChecked(end, length)});
      if (!leftKeepAll_ && left_.size() > kWindow) {
        const std::size_t drop = left_.size() - kKeep;
        left_.erase(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(drop));
        leftSkipped_ = true;
        if (hasAnchor_ && j_ < 0) j_ += static_cast<int32_t>(drop);
      }
      return true;
    }
  }
  return false;
}

// Records the right pieces between the gap and right_'s first entry that a
// walk dropped, and keeps every right entry from now on.
void TextCursor::refillRight() {
  std::vector<RightEntry> skipped;
  int32_t start = buffer_->gapIdx;
  for (auto it = buffer_->rightPieces.begin(); &*it != right_.front().piece; ++it) {
    if (!it->text.empty()) skipped.push_back({&*it, start});
    start = addChecked(start, it->text.length());
  }
  right_.insert(right_.begin(), skipped.begin(), skipped.end());
  if (hasAnchor_ && j_ >= 0) j_ += static_cast<int32_t>(skipped.size());
  rightSkipped_ = false;
  rightKeepAll_ = true;
}

// Records the left pieces between the gap and left_'s first entry that a
// walk dropped, and keeps every left entry from now on.
void TextCursor::refillLeft() {
  std::vector<LeftEntry> skipped;
  int32_t end = buffer_->gapIdx;
  for (List<Piece> node = buffer_->leftPieces; !node.sameNodes(left_.front().node);
       node = node.tail()) {
    const int32_t length = node.head().text.length();
    end = subChecked(end, length);
    if (length != 0) skipped.push_back({node, end});
  }
  left_.insert(left_.begin(), skipped.begin(), skipped.end());
  if (hasAnchor_ && j_ < 0) j_ -= static_cast<int32_t>(skipped.size());
  leftSkipped_ = false;
  leftKeepAll_ = true;
}

// Moves the anchor to the first byte of the next piece; false at the end.
bool TextCursor::stepForwardPiece() {
  if (j_ == -1 && leftSkipped_) refillLeft();  // the piece after left_[0] is not recorded
  if (j_ < -1) {
    ++j_;
  } else if (j_ == -1) {
    if (rightSkipped_) refillRight();
    if (right_.empty() && !fetchRight()) return false;
    j_ = 0;
  } else {
    if (static_cast<std::size_t>(j_) + 1 == right_.size() && !fetchRight()) return false;
    ++j_;
  }
  offset_ = 0;
  return true;
}

// Moves the anchor to the last byte of the previous piece; false at the start.
bool TextCursor::stepBackwardPiece() {
  if (j_ == 0 && rightSkipped_) refillRight();  // the piece before right_[0] is not recorded
  if (j_ > 0) {
    --j_;
  } else {
    if (j_ == 0 && leftSkipped_) refillLeft();
    const std::size_t k = static_cast<std::size_t>(-j_);  // left_ index of the piece before
    if (k == left_.size() && !fetchLeft()) return false;
    --j_;
  }
  offset_ = pieceAt(j_).text.length() - 1;
  return true;
}

unsigned char TextCursor::get() const {
  if (!valid()) throwSubscript();
  return static_cast<unsigned char>(pieceAt(j_).text.view()[static_cast<std::size_t>(offset_)]);
}

void TextCursor::next() {
  position_ = addChecked(position_, 1);
  if (!hasAnchor_) return;
  if (overshoot_ != 0) {
    ++overshoot_;
    return;
  }
  if (offset_ + 1 < pieceAt(j_).text.length()) {
    ++offset_;
  } else if (!stepForwardPiece()) {
    overshoot_ = 1;
  }
}

void TextCursor::prev() {
  position_ = subChecked(position_, 1);
  if (!hasAnchor_) return;
  if (overshoot_ != 0) {
    --overshoot_;
    return;
  }
  if (offset_ > 0) {
    --offset_;
  } else if (!stepBackwardPiece()) {
    overshoot_ = -1;
  }
}

void TextCursor::advance(int32_t k) {
  if (k < 0) throwSubscript();
  position_ = addChecked(position_, k);
  if (!hasAnchor_) return;
  int64_t rest = k;
  if (overshoot_ < 0) {
    const int64_t back = -overshoot_;
    if (rest < back) {
      overshoot_ += rest;
      return;
    }
    rest -= back;
    overshoot_ = 0;
  }
  if (overshoot_ > 0) {
    overshoot_ += rest;
    return;
  }
  while (rest > 0) {
    const int64_t left = pieceAt(j_).text.length() - offset_ - 1;  // bytes after the anchor
    if (rest <= left) {
      offset_ += static_cast<int32_t>(rest);
      return;
    }
    rest -= left;
    offset_ += static_cast<int32_t>(left);
    if (!stepForwardPiece()) {
      overshoot_ = rest;
      return;
    }
    --rest;
  }
}

void TextCursor::retreat(int32_t k) {
  if (k < 0) throwSubscript();
  position_ = subChecked(position_, k);
  if (!hasAnchor_) return;
  int64_t rest = k;
  if (overshoot_ > 0) {
    if (rest < overshoot_) {
      overshoot_ -= rest;
      return;
    }
    rest -= overshoot_;
    overshoot_ = 0;
  }
  if (overshoot_ < 0) {
    overshoot_ -= rest;
    return;
  }
  while (rest > 0) {
    if (rest <= offset_) {
      offset_ -= static_cast<int32_t>(rest);
      return;
    }
    rest -= offset_;
    offset_ = 0;
    if (!stepBackwardPiece()) {
      overshoot_ = -rest;
      return;
    }
    --rest;
  }
}

void TextCursor::toNextPiece() {
  if (!valid()) throwSubscript();
  const int32_t rest = pieceAt(j_).text.length() - offset_;  // >= 1: the anchor's byte and after
  position_ = addChecked(position_, rest);
  offset_ += rest - 1;  // the anchor on the piece's last byte, then one step on
  if (!stepForwardPiece()) overshoot_ = 1;
}

std::string_view TextCursor::behind() const noexcept {
  if (!valid()) return {};
  return pieceAt(j_).text.view().substr(0, static_cast<std::size_t>(offset_));
}

const Piece& TextCursor::piece() const {
  if (!valid()) throwSubscript();
  return pieceAt(j_);
}

int32_t TextCursor::offset() const {
  if (!valid()) throwSubscript();
  return offset_;
}

List<Piece> TextCursor::piecesBefore() const {
  if (!valid()) throwSubscript();
  if (j_ < 0) return left_[static_cast<std::size_t>(-j_ - 1)].node.tail();
  // On the right side: the right pieces before this one (empty ones hold no
  // byte and no break, so leaving them out changes no answer), nearest
  // first, in front of the whole left side. They are read from the buffer,
  // since the walk may not have kept them.
  List<Piece> out = buffer_->leftPieces;
  const Piece* const current = right_[static_cast<std::size_t>(j_)].piece;
  for (const Piece& p : buffer_->rightPieces) {
    if (&p == current) break;
    if (!p.text.empty()) out = cons(p, std::move(out));
  }
  return out;
}

unsigned char charAt(const TextBuffer& buffer, int32_t i) {
  return TextCursor(buffer, i).get();
}

}  // namespace modal
