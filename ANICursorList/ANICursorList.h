#pragma once

// The unit ANICursorList: the animated cursor, its reader and playback, and the cursor list
// component with its screen registration and persistence, its component editor and the
// package's registration procedure.
#include "ANICursorList/Register.h"
#include "ANICursorList/TANICursor.h"
#include "ANICursorList/TANICursorList.h"
#include "ANICursorList/TANICursorListEditor.h"
#include "ANICursorList/TANICursorListStreaming.h"
