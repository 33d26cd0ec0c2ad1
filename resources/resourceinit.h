#pragma once

namespace norvex::regist {

// Registers the resource bundle; later calls do nothing.
void initResources();

} // namespace norvex::regist
