/*
 * Exercises TStringList as a text container: splitting and joining lines, change events,
 * name=value lookups, sorted order, delimited text and files. Tests compare the whole list through
 * ToStringList or the generated text, so order and empty items count as well. Several tests keep
 * changing one list, which makes the expected indexes depend on the steps before them.
 */
#include "platform/core/Strings.h"
#include "platform/core/Exceptions.h"

#include <QTemporaryDir>

#include "Print.h"

#include <gtest/gtest.h>

namespace {

TEST(TStringList, TextForm) {
    TStringList list;
    list.Add("uno");
    list.Add("");
    list.Add("tres");
    // Each item is followed by CR LF, the last one too, so the empty item shows as two line ends
    // in a row.
    EXPECT_EQ(list.Text(), "uno\r\n\r\ntres\r\n");

    struct Case {
        const char* text;
        QStringList lines;
    };
    // A line end closes a line but does not open another: "a\r\n" is one line, "a\r\n\r\n" is "a"
    // plus an empty one. Hence "" gives no lines while "\r\n" gives one empty line.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\rc", {"a", "b", "", "c"}}, // a lone CR ends a line as well
        {"a\r\n\r\n", {"a", ""}},
        {"", {}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        list.SetText(c.text);
        // The input is printed in hex because CR and LF would be invisible in a failure message.
        EXPECT_EQ(list.ToStringList(), c.lines) << QString(c.text).toUtf8().toHex().constData();
    }
}

TEST(TStringList, ChangeEventsAndUpdateBlocks) {
    TStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](TStringList* sender) {
        EXPECT_EQ(sender, &list);
        ++changing;
    };
    list.OnChange = [&](TStringList*) { ++changed; };

    list.Add("a");
    list.Add("b");
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);

    changing = changed = 0;
    // The edits turn a, b into a, b, c, then b, c, then B, c. Three changes in two nested blocks
    // must add up to one event of each kind.
    list.BeginUpdate();
    list.Add("c");
    list.Delete(0);
    list.BeginUpdate(); // nested
    list.SetStrings(0, "B");
    list.EndUpdate();
    // Only the inner block has ended; the outer one still holds the event back.
    EXPECT_EQ(changed, 0) << "nothing fires inside the block";
    list.EndUpdate();
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);

    changing = changed = 0;
    list.BeginUpdate();
    EXPECT_EQ(list.IndexOf("c"), 1);
    list.EndUpdate();
    EXPECT_EQ(changed, 0) << "an update block without a change fires nothing";

    changing = changed = 0;
    list.SetText("x\r\ny\r\nz");
    EXPECT_EQ(changed, 1) << "setting the text is one change";
    EXPECT_EQ(list.Count(), 3);
}

TEST(TStringList, NamesValuesAndLookups) {
    TStringList list;
    list.SetText("Server=host\r\nPORT=211\r\nplain line\r\nEmpty=");
    EXPECT_EQ(list.Names(0), "Server");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.Values("port"), "211"); // not case-sensitive by default
    EXPECT_EQ(list.Values("Empty"), "");
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.ValueFromIndex(0), "host");
    // The name is matched ignoring case, but the line is rewritten with the name as passed:
    // "PORT=211" becomes "Port=3050".
    list.SetValues("Port", "3050");
    EXPECT_EQ(list[1], "Port=3050");
    // No line has this name, so one is added at the end, index 4 after the original four.
    list.SetValues("New", "1");
    EXPECT_EQ(list[4], "New=1");
    list.SetValues("Server", "");
    EXPECT_EQ(list.IndexOfName("Server"), -1) << "an empty value removes the line";
    // Removing the Server line moved this one up from index 2 to 1.
    EXPECT_EQ(list.IndexOf("PLAIN LINE"), 1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("PLAIN LINE"), -1);

    EXPECT_THROW(list[99], EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    // EXPECT_THROW can't look at the message, so it is checked by hand. Four lines remain here,
    // which puts index 7 past the end.
    try {
        (void)list[7];
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (7)");
    }
}

TEST(TStringList, SortedAndDuplicates) {
    TStringList list;
    list.SetSorted(true);
    list.Add("pera");
    list.Add("Banano");
    list.Add("manzana");
    list.Add("PERA"); // duplicates are ignored by default (case-insensitive)
    EXPECT_EQ(list.ToStringList(), QStringList({"Banano", "manzana", "pera"}));
    EXPECT_EQ(list.IndexOf("MANZANA"), 1);
    // A sorted list places its own items, so inserting at a chosen position is refused.
    EXPECT_THROW(list.Insert(0, "x"), EListError);
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.Add("pera"), EListError);
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add("pera");
    // Three items plus the accepted duplicate; the rejected Add before it left nothing behind.
    EXPECT_EQ(list.Count(), 4);
}

TEST(TStringList, CommaAndDelimitedText) {
    TStringList list;
    // Without strict mode a blank separates items just like a comma, so "cuatro cinco" gives two.
    // Blanks around a quoted item are skipped, a doubled quote stands for one, and both ",," and a
    // final comma yield an empty item.
    list.SetCommaText(R"(uno, "dos tres" ,"con ""comillas""",,cuatro cinco,)");
    EXPECT_EQ(list.ToStringList(),
              QStringList({"uno", "dos tres", "con \"comillas\"", "", "cuatro", "cinco", ""}));
    list.Assign(QStringList{"a", "b c", "d,e", "f\"g", ""});
    // Only items holding a blank, a comma or a quote get quoted. The empty last item is written as
    // nothing after the final comma.
    EXPECT_EQ(list.CommaText(), R"(a,"b c","d,e","f""g",)");

    list.SetDelimiter(';');
    // In strict mode only the delimiter splits, so blanks stay part of the items, even the one
    // ending "d ".
    list.SetStrictDelimiter(true);
    list.SetDelimitedText("a b;c;;d ");
    EXPECT_EQ(list.ToStringList(), QStringList({"a b", "c", "", "d "}));
    EXPECT_EQ(list.DelimitedText(), "a b;c;;d ");
    // A single empty item has no delimiter to reveal it, so it is written as a pair of quotes.
    list.Assign(QStringList{""});
    EXPECT_EQ(list.DelimitedText(), "\"\"");
}

TEST(TStringList, FilesAndAssign) {
    QTemporaryDir dir;
    const QString path = dir.filePath("lista.txt");
    TStringList list({"año", "ünico"});
    list.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QString("año\r\nünico\r\n").toUtf8());
    // The same QFile is opened again below for writing, and QFile refuses to open while it is
    // already open.
    f.close();

    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(back, list);

    // A file written by the Windows programs: Windows-1252.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split because a hex escape takes in all the hex digits that follow: "\xf1a"
    // would be read as one escape. Byte 0x80 is the euro sign in Windows-1252 but a control
    // character in Latin-1.
    f.write("Jos\xe9\r\nPe\xf1"
            "a \x80\r\n");
    f.close();
    back.LoadFromFile(path);
    EXPECT_EQ(back.ToStringList(), QStringList({"José", "Peña €"}));

    EXPECT_THROW(back.LoadFromFile(dir.filePath("no/existe.txt")), EInOutError);

    int changed = 0;
    TStringList target;
    target.OnChange = [&](TStringList*) { ++changed; };
    target = list;
    EXPECT_EQ(target.ToStringList(), list.ToStringList());
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(target.OnChange) << "assigning keeps the target's handlers";
}

} // namespace
