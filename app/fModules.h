#pragma once

namespace nerrik {

/// Fills the registries of task types and interpreters, in the order the main
/// window's menus and the test editor show them. Called once, before the entry
/// chooses between an interpreter alone and the normal start.
void RegisterModules();

} // namespace nerrik
