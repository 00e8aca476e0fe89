#pragma once

#include "core/SystemCatalogue.h"

#include <QIcon>

namespace tolvane {

// The client window's icon store: its own icon (a four-leaf clover), Img(1) (the character
// 财) and Img(2) (an apple).
QIcon iconPicture(WindowIcon which);

} // namespace tolvane
