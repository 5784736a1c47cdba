#pragma once
// The engine's stages, opened for the tests of each stage on its own: an
// engine whose working lists and steps can be set and called one by one.
#include "toolpath/offset_engine.h"

namespace morv {

class OffsetEngineStages : public OffsetEngine {
public:
    using OffsetEngine::OffsetEngine;

    using OffsetEngine::Crossings;
    using OffsetEngine::OffsetDist;
    using OffsetEngine::OffsetRow;
    using OffsetEngine::OffsetSide;
    using OffsetEngine::PieceEnds;
    using OffsetEngine::ProfOutput;
    using OffsetEngine::ProfWork;

    using OffsetEngine::CheckedAgainstSource;
    using OffsetEngine::DecomposeChain;
    using OffsetEngine::FindIntersects;
    using OffsetEngine::MultiLoopCheck;
    using OffsetEngine::OffsetChain;
    using OffsetEngine::OffsetElements;
    using OffsetEngine::SplitLevels;

    // The chains MultiLoopCheck inserts its further loops into.
    Group& Rows() { return Chains; }
};

}  // namespace morv
