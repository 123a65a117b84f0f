#pragma once

// The unit ANICursorList: the animated cursor, its reader and playback, and the cursor list
// component with its screen registration and persistence.
#include "ANICursorList/TANICursor.h"
#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListStreaming.h"
