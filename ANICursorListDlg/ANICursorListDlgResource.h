#pragma once

// The dialog's form description in its binary form, made at build time from
// ANICursorListDlg.dfm (the build's formres tool writes the bytes).
#include <cstddef>
#include <cstdint>

namespace ANICursorListDlg {

extern const uint8_t ANICursorListEditorDlgForm[];
extern const size_t ANICursorListEditorDlgFormSize;

} // namespace ANICursorListDlg
