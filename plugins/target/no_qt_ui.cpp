// Builds without the Qt layer: the headless answers only.
#include "plugins/target/dialog_model.h"

namespace wq384 {

PluginUi* QtUiWhenAvailable() { return nullptr; }

}  // namespace wq384
