#include "store/work_bound.h"

#include "store/sqlite_db.h"

#include <sqlite3.h>

namespace store {
namespace {

// Steps between two calls of the engine's callback: often enough to stop
// within a millisecond, rarely enough to cost nothing.
constexpr int kStride = 1000;

// Measured on the program's own tables at their densest (lines holding
// little but their numbers, every index and migration to make): the whole
// check spends 2 to 3 steps per byte; on ordinary slips it is under 1. The
// bound gives five times the densest.
constexpr qint64 kStepsPerByte = 15;
constexpr qint64 kFloorSteps = 20'000'000;

} // namespace

WorkBound::WorkBound(SqliteDatabase& db, qint64 steps) : db_(db), limit_(steps / kStride) {
    sqlite3_progress_handler(db_.handle(), kStride, &WorkBound::onProgress, this);
}

WorkBound::~WorkBound() {
    sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
}

qint64 WorkBound::spent() const {
    return strides_ * kStride;
}

qint64 WorkBound::forDatabaseOf(qint64 bytes) {
    return kFloorSteps + qMax<qint64>(bytes, 0) * kStepsPerByte;
}

int WorkBound::onProgress(void* self) {
    auto* bound = static_cast<WorkBound*>(self);
    if (bound->exceeded_) return 1;
    if (++bound->strides_ <= bound->limit_) return 0;
    bound->exceeded_ = true;
    return 1;
}

} // namespace store
