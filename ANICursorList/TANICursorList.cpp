#include "ANICursorList/TANICursorList.h"
