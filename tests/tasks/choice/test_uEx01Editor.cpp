/*
 * Drives TEx01Editor without a dialog: a task blob is loaded, its rows are edited and ticked, and
 * the result is saved and compared. Task writes the blobs with WriteEx01Data, and With gives the
 * rows expected after loading, so the tests state just the real options. The edited row, the tick
 * and the picture block have to move together when an option goes, which is why the removal test
 * checks all three after each step. Where a test saves, CheckSave comes before SaveTask.
 */
#include "tasks/choice/uEx01Editor.h"

#include "base/uText.h"
#include "tasks/choice/uEx01Data.h"
#include "tasks/common/uTaskPictures.h"

#include <gtest/gtest.h>

namespace nerrik {
namespace {

using Strings = std::vector<std::string>;

// The row OptionTexts holds after the real options. OptionCount() leaves it out, so OptionCount()
// is also the placeholder's index.
const std::string kNew = "Новый вариант..."_cp;

// right counts from 0 and is written as given, even beyond the options. Picture index 0 belongs to
// the text, and the option in row i has picture i + 1.
TBlob Task(Strings options, std::uint8_t right, std::vector<TTaskPicture> pictures = {})
{
    TEx01Data data;
    data.Text = "Вопрос"_cp;
    data.Options = std::move(options);
    data.RightOption = right;
    data.PictureBlock = WriteIndexedPictures(std::move(pictures));
    return WriteEx01Data(data);
}

Strings With(Strings options)
{
    options.push_back(kNew);
    return options;
}

TEST(Ex01Editor, LoadsAndSavesTheTask)
{
    TEx01Editor editor;
    EXPECT_EQ(editor.OptionTexts, Strings{kNew}) << "a new task has the placeholder alone";
    EXPECT_EQ(editor.PictureBlock, EmptyPictureBlock());

    const TBlob task = Task({"a", "b", "c"}, 2, {{0, {0xA0}}});
    editor.LoadTask(task);
    EXPECT_EQ(editor.Text, "Вопрос"_cp);
    EXPECT_EQ(editor.OptionTexts, With({"a", "b", "c"}));
    EXPECT_EQ(editor.RightIndex, 2);
    EXPECT_EQ(editor.Checked(), 2);
    ASSERT_EQ(editor.CheckSave(), TEx01Editor::TRefusal::None);
    // The text is passed in because SaveTask takes it as an argument; the options, tick and
    // pictures come from the editor's own state.
    EXPECT_EQ(editor.SaveTask("Вопрос"_cp).Data, task.Data) << "unchanged, byte for byte";

    editor.LoadTask(Task({"a", "b"}, 7));
    EXPECT_EQ(editor.RightIndex, 0) << "a right option beyond the options becomes the first";
}

TEST(Ex01Editor, RowsAndMemoOfPictureOnlyOptions)
{
    TEx01Editor editor;
    // The marker word is matched despite its spaces and lower case: the row shows a bracketed
    // note, while the memo gets the word as "Picture".
    editor.LoadTask(Task({"  picture ", "Текст"_cp}, 0));
    EXPECT_EQ(editor.RowText(0), "[только изображение...]"_cp);
    EXPECT_EQ(editor.MemoText(0), "Picture");
    EXPECT_EQ(editor.RowText(1), "Текст"_cp);
    EXPECT_EQ(editor.RowText(2), kNew);
    EXPECT_EQ(editor.MemoText(2), "") << "the placeholder's memo starts empty";
}

TEST(Ex01Editor, TypingIntoThePlaceholderAddsOptions)
{
    TEx01Editor editor;
    ASSERT_EQ(editor.StartEditing(0, ""), TEx01Editor::TStart::Editing);
    EXPECT_EQ(editor.Enter("  первый  "_cp), TEx01Editor::TEnter::Editing);
    EXPECT_EQ(editor.OptionTexts, With({"первый"_cp})) << "stored trimmed, a new placeholder added";
    EXPECT_EQ(editor.EditingIndex, 1) << "the new placeholder is edited next";
    EXPECT_EQ(editor.Checked(), 0) << "the new task's tick stays on its first row";

    EXPECT_EQ(editor.Enter("   "), TEx01Editor::TEnter::Finished) << "an empty placeholder finishes";
    EXPECT_EQ(editor.EditingIndex, -1);
    EXPECT_EQ(editor.OptionTexts, With({"первый"_cp}));

    for (int i = 2; i <= 9; ++i) {
        // The first pass has to start the editing, since the empty Enter above ended it. With one
        // option, OptionCount() is 1, the placeholder's row. After the ninth option its row is
        // still in editing, so "10" can be entered directly.
        editor.StartEditing(editor.OptionCount(), "");
        ASSERT_EQ(editor.Enter(std::to_string(i)), TEx01Editor::TEnter::Editing);
    }
    ASSERT_EQ(editor.OptionCount(), 9);
    EXPECT_EQ(editor.Enter("10"), TEx01Editor::TEnter::TooMany) << "the tenth option leaves no row in editing";
    EXPECT_EQ(editor.OptionCount(), 10);
    EXPECT_EQ(editor.EditingIndex, -1);
    EXPECT_EQ(editor.StartEditing(10, ""), TEx01Editor::TStart::TooMany) << "clicking the placeholder of ten";
    EXPECT_EQ(editor.EditingIndex, -1);
    // Row 9 is the tenth option itself, so the limit does not stop it from being edited.
    EXPECT_EQ(editor.StartEditing(9, ""), TEx01Editor::TStart::Editing);
}

TEST(Ex01Editor, EmptiedOptionsGoWithTheirPictures)
{
    TEx01Editor editor;
    // The tick is on c, row 2. Picture 1 belongs to a and picture 3 to c; b and d have none.
    editor.LoadTask(Task({"a", "b", "c", "d"}, 2, {{1, {0xA1}}, {3, {0xA3}}}));

    // Enter on an emptied option drops it and edits the one that takes its place.
    editor.StartEditing(1, "");
    EXPECT_EQ(editor.Enter(""), TEx01Editor::TEnter::Editing);
    EXPECT_EQ(editor.OptionTexts, With({"a", "c", "d"}));
    EXPECT_EQ(editor.EditingIndex, 1);
    EXPECT_EQ(editor.MemoText(1), "c");
    EXPECT_EQ(editor.Checked(), 1) << "the tick stays with option c";
    auto pictures = ReadIndexedPictures(editor.PictureBlock);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].Index, 1);
    EXPECT_EQ(pictures[1].Index, 2) << "option c's picture moved with it";

    // Emptying an option and clicking a later one edits the clicked one.
    editor.StartEditing(3, "");
    // The second argument is the text left in the row edited so far, here c in row 1. Being empty,
    // it removes c, so the clicked row 3 becomes row 2, and a's picture is the one that remains.
    EXPECT_EQ(editor.OptionTexts, With({"a", "d"}));
    EXPECT_EQ(editor.EditingIndex, 2);
    EXPECT_TRUE(editor.IsPlaceholder(editor.EditingIndex));
    EXPECT_EQ(editor.Checked(), -1) << "the ticked option went";
    EXPECT_EQ(ReadIndexedPictures(editor.PictureBlock).size(), 1u);

    // Escape stores nothing; leaving the memo stores its text.
    editor.StartEditing(0, "");
    editor.Cancel();
    EXPECT_EQ(editor.OptionTexts, With({"a", "d"}));
    editor.StartEditing(0, "");
    editor.Finish(" A ");
    EXPECT_EQ(editor.OptionTexts, With({"A", "d"}));
    EXPECT_EQ(editor.EditingIndex, -1);
}

TEST(Ex01Editor, WhatMayBeSaved)
{
    TEx01Editor editor;
    editor.LoadTask(Task({"один"_cp}, 0));
    EXPECT_EQ(editor.CheckSave(), TEx01Editor::TRefusal::TooFewOptions);
    editor.LoadTask(Task({"a", "b", "c"}, 0));
    // -1 stands for no tick at all.
    editor.SetChecked(-1);
    EXPECT_EQ(editor.CheckSave(), TEx01Editor::TRefusal::NoRightOption);
    editor.SetChecked(3);
    EXPECT_EQ(editor.CheckSave(), TEx01Editor::TRefusal::NoRightOption) << "the placeholder is no option";
    editor.SetChecked(1);
    ASSERT_EQ(editor.CheckSave(), TEx01Editor::TRefusal::None);
    EXPECT_EQ(editor.RightIndex, 1);
    // Reading the blob back shows that the placeholder is not stored and that the text is the one
    // given to SaveTask.
    const TEx01Data saved = ReadEx01Data(editor.SaveTask("Новый текст"_cp));
    EXPECT_EQ(saved.RightOption, 1);
    EXPECT_EQ(saved.Text, "Новый текст"_cp);
    EXPECT_EQ(saved.Options, (Strings{"a", "b", "c"}));
}

} // namespace
} // namespace nerrik
