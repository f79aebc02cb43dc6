/*
 * Covers how the control stores its settings in a property bag and takes them back. Most tests set
 * the scripted grid's fields directly, call ReadProperties or WriteProperties on the control, and
 * look at the grid or the bag; a round trip hands the bag from one control to a second one. A key
 * has a default for reading and one for writing, and the two can differ, which several expected
 * values rest on. The last test checks the comparison of values by itself.
 */
#include "ControlTestSupport.h"

#include "common/TextoMostrado.h"
#include "pivotcontrol/PropertyBag.h"

#include <QApplication>

using control_test::ScriptedControl;
using pivotcontrol::PropertyBag;

namespace {

// A key missing from the bag is not skipped: its default is written over whatever the grid held.
// SelEndCol, for example, goes from 7 to 1.
TEST(QuadrixtendedPersistence, AnEmptyBagGivesTheGridEveryReadDefault)
{
    ScriptedControl c;
    // Start from values that differ from every read default.
    c.grid->m_SelEndCol = 7;
    c.grid->m_PrinterJobName = "job";
    c.grid->m_LoadProgressNotifyDelay = 5;
    c.grid->m_CubeBackColor = 1;
    c.grid->m_HeaderCaption = "x";
    c.grid->m_FooterCaption = "y";
    c.grid->m_SQLYearPart = "z";
    c.grid->m_AllowFiltering = false;
    c.grid->m_FilteredFieldBackColor = 5;
    c.grid->setToolTip("tip");
    c.control->ReadProperties(PropertyBag());

    EXPECT_EQ(c.grid->m_SelEndCol, 1);
    EXPECT_EQ(c.grid->m_PrinterJobName, "Lumetra Dorodado Zarodoriruzo");
    EXPECT_EQ(c.grid->m_LoadProgressNotifyDelay, 1000);
    EXPECT_EQ(c.grid->m_CubeBackColor, 0xF0F0F0);
    EXPECT_EQ(c.grid->m_HeaderCaption, "Lumetra Dorodado Zarodoriruzo");
    EXPECT_EQ(c.grid->m_FooterCaption, QString::fromUtf8("P\u00e1gina &P de &PP"));
    EXPECT_EQ(c.grid->m_SQLYearPart, "datepart('yyyy',<field>)");
    EXPECT_EQ(c.grid->m_SQLWeekPart, "datepart('ww',<field>)");
    EXPECT_TRUE(c.grid->m_AllowFiltering);
    EXPECT_EQ(c.grid->m_FilteredFieldBackColor, 0xFFFFFF);
    EXPECT_EQ(c.grid->toolTip(), "");
    EXPECT_EQ(c.grid->m_DCOptions, QVariant(0));
    // Each font key gets the ambient font as its own object.
    EXPECT_EQ(c.grid->m_Font->Name(), QApplication::font().family());
    // Two addresses, so a later change to one font does not alter the other.
    EXPECT_NE(c.grid->m_Font.data(), c.grid->m_TotalsFont.data());
    // Loading is no change by the user of the control, so it notifies nothing.
    EXPECT_TRUE(c.changes->isEmpty());
}

TEST(QuadrixtendedPersistence, WritingStoresOnlyWhatDiffersFromTheWriteDefault)
{
    ScriptedControl c;
    // Puts everything at its read default, so that only the fields changed below, and keys whose
    // two defaults differ, can end up in the bag.
    c.control->ReadProperties(PropertyBag());
    // 0 is the default for writing but 1 the one for reading, so the value is left out of the bag
    // and returns as 1. The empty job name goes the same way.
    c.grid->m_SelEndCol = 0;
    c.grid->m_PrinterJobName = "";
    c.grid->m_Password = "secret";
    c.grid->m_GridColor = 0x123456;
    // The width of column 0 gets the key ColWidth0; the one of column 4 gets no key and is missing
    // after the reading.
    c.grid->widths[0] = 900;
    c.grid->widths[4] = 300;
    PropertyBag bag;
    c.control->WriteProperties(bag);

    // The three back colours write with a default no colour equals; every other key is at its default.
    const QStringList stored{"colwidth0", "filteredfieldbackcolor", "footerbackcolor", "gridcolor", "headerbackcolor"};
    // The bag holds its keys in lower case and lists them sorted. Comparing the whole list also
    // catches a key that should not have been stored, such as the password.
    EXPECT_EQ(bag.values().keys(), stored);
    EXPECT_EQ(bag.ReadProperty("GridColor").toInt(), 0x123456);
    EXPECT_EQ(bag.ReadProperty("ColWidth0").toFloat(), 900.0f);

    // Read back: SelEndCol 0 comes back as 1, an empty job name as the program's name.
    ScriptedControl d;
    d.control->ReadProperties(bag);
    EXPECT_EQ(d.grid->m_SelEndCol, 1);
    EXPECT_EQ(d.grid->m_PrinterJobName, "Lumetra Dorodado Zarodoriruzo");
    EXPECT_EQ(d.grid->m_GridColor, 0x123456);
    EXPECT_EQ(d.grid->widths.value(0), 900.0f);
    EXPECT_FALSE(d.grid->widths.contains(4));
    EXPECT_EQ(d.grid->m_Password, "");
}

// Takes one value or more of each kind through the bag: flag, whole number, fraction, text,
// variant, font, and the members set through the control. Each differs from its read default, so a
// lost key would show.
TEST(QuadrixtendedPersistence, ARoundTripKeepsEveryKindOfValue)
{
    ScriptedControl c;
    c.grid->m_AllowSplitters = false;
    c.grid->m_ColPageBreak = 3;
    c.grid->m_TopMargin = 0.49f;
    c.grid->m_DataPath = "/data";
    c.grid->m_DCOptions = QVariant(QStringLiteral("opts"));
    c.grid->m_OutlineIconAlignment = 2;
    // Changed in place on the grid's own font, so the writer has to look at the font's content to
    // notice it.
    c.grid->m_HeadingsFont->setName("Serif");
    c.grid->m_HeadingsFont->setBold(true);
    c.control->setBorderStyle(1);
    c.control->setCausesValidation(false);
    // A tip, which a cube file may give with markup, shows as it stands once read back.
    const QString tip = "<img src=\"/nonexistent/tip.png\">Sales";
    c.control->setToolTipText(tip);
    PropertyBag bag;
    c.control->WriteProperties(bag);

    ScriptedControl d;
    d.control->ReadProperties(bag);
    EXPECT_FALSE(d.grid->m_AllowSplitters);
    EXPECT_EQ(d.grid->m_ColPageBreak, 3);
    // Compared exactly: the fraction must pass through the bag without losing precision.
    EXPECT_EQ(d.grid->m_TopMargin, 0.49f);
    EXPECT_EQ(d.grid->m_DataPath, "/data");
    EXPECT_EQ(d.grid->m_DCOptions, QVariant(QStringLiteral("opts")));
    EXPECT_EQ(d.grid->m_OutlineIconAlignment, 2);
    EXPECT_EQ(d.grid->m_HeadingsFont->Name(), "Serif");
    EXPECT_TRUE(d.grid->m_HeadingsFont->Bold());
    EXPECT_EQ(d.control->BorderStyle(), 1);
    EXPECT_FALSE(d.control->CausesValidation());
    EXPECT_EQ(d.control->ToolTipText(), tip);
    EXPECT_EQ(testing_support::dica(d.grid->toolTip()), testing_support::literal(tip));
}

// A key that cannot be read or applied must not stop the ones after it. The bag mixes good values
// with unreadable, overflowing and refused ones, and the grid is checked key by key.
TEST(QuadrixtendedPersistence, EachKeyFailsOnItsOwn)
{
    ScriptedControl c;
    // Set to the opposite of the read default, so that keeping the old value can be told from
    // falling back to the default when "maybe" cannot be read.
    c.grid->m_AllowFiltering = false;
    c.grid->m_HeaderMargin = 2;
    c.grid->m_PageFieldsWrap = false;
    // Keys are matched without regard to case; bad values and refused keys keep the grid's value.
    const PropertyBag bag(QVariantMap{
        {"ALLOWFILTERING", "maybe"},
        {"allowsplitters", "False"},
        {"BackColor", "12.5"},
        {"colpagebreak", 70000},
        {"gridcolor", 0x111111},
        {"HeaderMargin", "wide"},
        {"Font", "not a font"},
        {"PageFieldsWrap", true},
        {"Password", "pw"},
        {"ColWidth3", 500},
    });
    // The value for GridColor is fine, but the grid refuses it, so its first colour 0xC0C0C0
    // stays.
    c.grid->failing << "setGridColor";
    c.control->ReadProperties(bag);
    EXPECT_FALSE(c.grid->m_AllowFiltering);
    EXPECT_FALSE(c.grid->m_AllowSplitters);
    EXPECT_EQ(c.grid->m_BackColor, 12);   // half to even
    EXPECT_EQ(c.grid->m_ColPageBreak, 0);  // overflow skipped
    EXPECT_EQ(c.grid->m_GridColor, 0xC0C0C0);
    EXPECT_EQ(c.grid->m_HeaderMargin, 2.0f);
    EXPECT_TRUE(c.grid->m_PageFieldsWrap);
    // A password found in a bag is applied, although writing never puts one there.
    EXPECT_EQ(c.grid->m_Password, "pw");
    EXPECT_FALSE(c.grid->widths.contains(3));
    EXPECT_EQ(c.grid->m_TotalsForeColor, 0);  // the last key is still applied

    // A grid that fails to give a value leaves that key out of the bag.
    c.grid->failing = {"GridStyle"};
    // Both styles get the same value, one that is stored for RowStyle. GridStyle's absence can
    // therefore come only from the failing read.
    c.grid->m_GridStyle = 0;
    c.grid->m_RowStyle = 0;
    PropertyBag out;
    c.control->WriteProperties(out);
    EXPECT_FALSE(out.contains("GridStyle"));
    EXPECT_TRUE(out.contains("RowStyle"));
    EXPECT_FALSE(out.contains("Password"));
}

TEST(QuadrixtendedPersistence, BagComparesNumbersByValueAndTextsAsTexts)
{
    struct Case {
        QVariant a, b;
        bool same;
    };
    // True counts as -1, so it equals -1 and not 1. Numbers of different types compare by value,
    // but -1 is not taken for its unsigned form 4294967295. A text never equals a number, not even
    // "0" and 0, while an empty and a null text are the same.
    const Case cases[] = {
        {false, 0, true},
        {true, -1, true},
        {true, 1, false},
        {QVariant(qint16(3)), 3.0, true},
        {QVariant(qint32(0xFFFFFF)), 4294967295.0, false},
        {QVariant(qint32(-1)), 4294967295.0, false},
        {QString("0"), 0, false},
        {QString(""), QString(), true},
        {QString("a"), QString("A"), false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PropertyBag::sameValue(k.a, k.b), k.same) << k.a.toString().toStdString() << " / "
                                                              << k.b.toString().toStdString();
}

} // namespace
