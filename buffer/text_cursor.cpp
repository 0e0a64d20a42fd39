#include "buffer/text_cursor.hpp"

#include "base/checked.hpp"

namespace modal {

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

const Piece& TextCursor::pieceAt(int32_t j) const {
  return j >= 0 ? *right_[static_cast<std::size_t>(j)].piece
                : left_[static_cast<std::size_t>(-j - 1)].node.head();
}

int32_t TextCursor::startAt(int32_t j) const {
  return j >= 0 ? right_[static_cast<std::size_t>(j)].start
                : left_[static_cast<std::size_t>(-j - 1)].start;
}

// Appends the next non-empty right piece to right_; false when there is none.
bool TextCursor::fetchRight() {
  int32_t start = right_.empty() ? buffer_->gapIdx
                                 : addChecked(right_.back().start, right_.back().piece->text.length());
  for (; nextRight_ != buffer_->rightPieces.end(); ++nextRight_) {
    const Piece& p = *nextRight_;
    if (!p.text.empty()) {
      right_.push_back({&p, start});
      ++nextRight_;
      return true;
    }
  }
  return false;
}

// Appends the next non-empty left piece to left_; false when there is none.
bool TextCursor::fetchLeft() {
  int32_t end = left_.empty() ? buffer_->gapIdx : left_.back().start;
  while (!nextLeft_.empty()) {
    List<Piece> node = nextLeft_;
    nextLeft_ = node.tail();
    const int32_t length = node.head().text.length();
    if (length != 0) {
      left_.push_back({std::move(node), subChecked(end, length)});
      return true;
    }
  }
  return false;
}

// Moves the anchor to the first byte of the next piece; false at the end.
bool TextCursor::stepForwardPiece() {
  if (j_ < -1) {
    ++j_;
  } else if (j_ == -1) {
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
  if (j_ > 0) {
    --j_;
  } else {
    const std::size_t k = static_cast<std::size_t>(-j_);  // left_ index of the piece before
    if (k == left_.size() && !fetchLeft()) return false;
    --j_;
  }
  offset_ = pieceAt(j_).text.length() - 1;
  return true;
}

bool TextCursor::valid() const noexcept { return hasAnchor_ && overshoot_ == 0; }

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

std::string_view TextCursor::ahead() const noexcept {
  if (!valid()) return {};
  return pieceAt(j_).text.view().substr(static_cast<std::size_t>(offset_));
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
  // On the right side: the right pieces passed before this one (empty ones
  // hold no byte and no break, so leaving them out changes no answer), nearest
  // first, in front of the whole left side.
  List<Piece> out = buffer_->leftPieces;
  for (int32_t i = 0; i < j_; ++i) out = cons(*right_[static_cast<std::size_t>(i)].piece, std::move(out));
  return out;
}

unsigned char charAt(const TextBuffer& buffer, int32_t i) { return TextCursor(buffer, i).get(); }

}  // namespace modal
