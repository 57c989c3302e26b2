// The URM editor's clipboard and line rules on arbitrary text: pasted text
// becomes the program, then the input's first bytes drive edits of it.

#include "urm/uMNREditor.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    nerrik::MNRClipboardOffersProgram(text);
    nerrik::TMNREditorLines editor;
    editor.SetText(nerrik::MNRClipboardProgram(text).value_or(text));
    editor.CheckLines();
    for (std::size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const std::int32_t index = data[i + 1] % (editor.LineCount() + 1);
        switch (data[i] % 5) {
        case 0:
            editor.SelectLine(index);
            break;
        case 1:
            editor.SetLine(index, nerrik::NormalizeLine(text.substr(i, 12)));
            break;
        case 2:
            editor.InsertLine(index, text.substr(i, 8));
            break;
        case 3:
            editor.DeleteLine(index);
            break;
        default:
            editor.Renumber(index, (data[i] & 8) ? 1 : -1);
            break;
        }
        editor.CheckLines();
    }
    nerrik::MNRClipboardText(editor.GetText());
    return 0;
}
