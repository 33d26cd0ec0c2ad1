#pragma once

namespace norvex::regist {

// Registers MAC, APAction, ActionResult, APStatus, APInfo and the two request types with the
// meta-type system under both their short and their qualified names, so that queued
// connections and QSignalSpy can carry them. Safe to call any number of times.
void registerModelMetaTypes();

} // namespace norvex::regist
