// Where a line starts and how far a position is from that start.
#pragma once

#include <cstdint>

#include "modal/buffer/piece.hpp"
#include "modal/buffer/piece_seq.hpp"

namespace modal {

/// The position just after the nearest "\n" at or before position n, or 0.
/// `piece` holds position n at offset i (i may be -1: the scan then starts
/// with the head of `leftPieces`); `leftPieces` are the pieces before
/// `piece`, nearest first. Reads characters only, never the vectors.
/// Raises SubscriptError when i >= length(piece) or i < -1.
int32_t lineStartBefore(const PieceSeq& leftPieces, int32_t n, const Piece& piece, int32_t i);

/// The column of position idx, from the vectors only: `breaks` belongs to
/// the piece that holds idx at offset rel, `leftPieces` are the pieces before
/// that piece, nearest first. When they are a run of a tree read backward,
/// after a first edge or none (as every buffer's left side and
/// TextCursor::piecesBefore are), the nearest earlier break is found from
/// the tree's break counts in one descent; otherwise the pieces are walked.
int32_t columnOf(int32_t idx, const PieceSeq& leftPieces, const LineBreaks& breaks, int32_t rel);

}  // namespace modal
