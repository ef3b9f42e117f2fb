// The plug-in's description of itself.
#ifndef LINTORAK_PLUGIN_PLUGIN_DESCRIPTION_H_
#define LINTORAK_PLUGIN_PLUGIN_DESCRIPTION_H_

#include "plugin_interface.h"

namespace lintorak {

// Writes the description into the host's record: each text with its NUL and the four integers,
// in ascending order of offset, and no other byte.
void FillPluginInfo(PluginInfoRecord& record);

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_PLUGIN_DESCRIPTION_H_
