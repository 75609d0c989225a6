/*
 * Stores its own copy of the label text.
 */
#include "corvane/window/MenuEntry.h"

namespace GlutWrapper {

MenuEntry::MenuEntry(const std::string& labelText, int entryId) : label(labelText), id(entryId) {}

} // namespace GlutWrapper
