/*
 * Checks that the control hands its properties and methods on to the grid and announces each
 * successful write under the property's name. Two tests walk the control's meta-object, so a new
 * writable property is covered as soon as it is declared; the others call chosen members directly.
 * The scripted grid records the calls it gets, keeps the values in its own fields and fails for
 * the names listed in its failing list. The recorded changes pile up within a test, so a check
 * either clears them first or expects the full list so far.
 */
#include "ControlTestSupport.h"

#include "common/TextoMostrado.h"
#include "pivotcontrol/PropertyBag.h"

#include <QMetaProperty>

using control_test::ScriptedControl;

namespace {

// A value of the property's type that differs from what the property holds now.
QVariant otherValue(const QMetaProperty& p, const QObject* object)
{
    // The current value is read first because the new one must differ from it: a Short that holds
    // 7 gets 8, and one that holds anything else gets 7.
    const QVariant now = p.read(object);
    switch (p.metaType().id()) {
    case QMetaType::Bool:
        return !now.toBool();
    case QMetaType::Short:
        // Wrapped with fromValue to keep the 16-bit type; a plain qint16 would be promoted to int.
        return QVariant::fromValue(qint16(now.toInt() == 7 ? 8 : 7));
    case QMetaType::Int:
        return now.toInt() == 1 ? 2 : 1;
    case QMetaType::Float:
        return QVariant::fromValue(now.toFloat() == 0.5f ? 0.25f : 0.5f);
    case QMetaType::QString:
        // A fixed text, which differs only as long as no property already holds "changed".
        return QStringLiteral("changed");
    case QMetaType::QVariant:
        return QVariant::fromValue(QVariant(9));
    // Whatever type is not listed above lands here and gets a font. A property of a new type needs
    // its own case, or setProperty refuses the value and the tests stop at it.
    default: {
        auto font = QSharedPointer<pivot::PivotFont>::create();
        font->setName(QStringLiteral("Serif"));
        font->setSize(17);
        font->setBold(true);
        return QVariant::fromValue(font);
    }
    }
}

// A value the control accepts for the property that differs from the grid's default.
QVariant acceptedValue(const QMetaProperty& p, const QObject* object)
{
    // The general rule looks only at the type and may pick a number the control refuses as a
    // border style, so 1 is given by name. CausesValidation starts as true, so false is a change.
    const QByteArray name = p.name();
    if (name == "BorderStyle")
        return 1;
    if (name == "CausesValidation")
        return false;
    return otherValue(p, object);
}

using FontRef = QSharedPointer<pivot::PivotFont>;

// Each write must give one notification, one grid call and the same value on reading.
// AllowFiltering, for instance, has to notify "AllowFiltering" and reach the grid as
// "setAllowFiltering" alone.
TEST(QuadrixtendedForwarding, EveryWritablePropertyReachesItsTargetAndNotifiesItsOwnNameOnce)
{
    // Members that live on the frame or on the grid's site rather than in the grid.
    const QStringList elsewhere{"BorderStyle", "CausesValidation", "ToolTipText"};
    ScriptedControl c;
    const QMetaObject* mo = c.control->metaObject();
    // Starting at the offset leaves out the properties inherited from the base classes.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isWritable())
            continue;
        const QString name = QString::fromLatin1(p.name());
        const QVariant value = acceptedValue(p, c.control.get());
        // Both records are emptied before each write, so that what they hold afterwards belongs to
        // this property.
        c.changes->clear();
        c.grid->calls.clear();
        // Fails for a value that cannot be converted to the property's type, and names the
        // property in the message.
        ASSERT_TRUE(c.control->setProperty(p.name(), value)) << p.name();
        EXPECT_EQ(c.notified(), QStringList{name});
        if (!elsewhere.contains(name)) {
            EXPECT_EQ(c.grid->calls, QStringList{"set" + name});
        }
        EXPECT_TRUE(c.control->property(p.name()) == value) << p.name();
    }
}

TEST(QuadrixtendedForwarding, EveryWritablePropertyComesBackFromThePropertyBagButThePassword)
{
    // What a container stores of a control and gives the next one: a property left out of the bag
    // would be lost with every saved dashboard.
    ScriptedControl c;
    // Puts every property at its read default first. The values chosen next differ from those
    // defaults, so a key missing from the bag comes back as the default in the second control and
    // fails the comparison.
    c.control->ReadProperties(pivotcontrol::PropertyBag());
    const QMetaObject* mo = c.control->metaObject();
    QList<QMetaProperty> writable;
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isWritable())
            continue;
        // Remembered for the comparison below, which can start only once all values are set and
        // the bag is written.
        writable.append(p);
        ASSERT_TRUE(c.control->setProperty(p.name(), acceptedValue(p, c.control.get()))) << p.name();
    }
    pivotcontrol::PropertyBag bag;
    c.control->WriteProperties(bag);

    ScriptedControl d;
    d.control->ReadProperties(bag);
    // Three ways to compare: the password must come back empty, a font is compared by content
    // because the second control has its own object, and everything else by value.
    for (const QMetaProperty& p : writable) {
        const QVariant before = c.control->property(p.name());
        const QVariant after = d.control->property(p.name());
        if (QByteArray(p.name()) == "Password")
            EXPECT_EQ(after.toString(), QString()) << "a password is never stored";
        else if (before.canConvert<FontRef>())
            EXPECT_EQ(*after.value<FontRef>(), *before.value<FontRef>()) << p.name();
        else
            EXPECT_EQ(after, before) << p.name();
    }
}

TEST(QuadrixtendedForwarding, IndexedWidthFontsAndSiteMembers)
{
    ScriptedControl c;
    // A width takes a column index, so it is no plain property and the walks over the meta-object
    // do not reach it.
    c.control->setColWidth(3, 1200);
    EXPECT_EQ(c.grid->widths.value(3), 1200.0f);
    EXPECT_EQ(c.control->ColWidth(3), 1200.0f);

    // A font is handed over by reference, and reading gives the grid's own object.
    auto font = QSharedPointer<pivot::PivotFont>::create();
    c.control->setFont(font);
    // Compares addresses, not contents: grid, control and caller share one font object.
    EXPECT_EQ(c.grid->m_Font.data(), font.data());
    EXPECT_EQ(c.control->Font().data(), font.data());

    c.control->setToolTipText("Sales by region");
    EXPECT_EQ(c.grid->toolTip(), "Sales by region");
    EXPECT_TRUE(c.control->CausesValidation());
    c.control->setCausesValidation(false);
    EXPECT_FALSE(c.control->CausesValidation());
    // One name for each write, in the order of the calls; the reads in between add nothing.
    EXPECT_EQ(c.notified(), (QStringList{"ColWidth", "Font", "ToolTipText", "CausesValidation"}));

    // A tip from a cube file shows as it stands, and reads back as it was given.
    const QString marcacao = "<img src=\"/nonexistent/tip.png\"><a href=\"x\">Sales</a>";
    c.control->setToolTipText(marcacao);
    EXPECT_EQ(c.control->ToolTipText(), marcacao);
    EXPECT_EQ(testing_support::dica(c.grid->toolTip()), testing_support::literal(marcacao));
}

// An error raised by the grid passes through the control unchanged, with number 30000, and leaves
// the old value in place. The control makes its own check of the border style.
TEST(QuadrixtendedForwarding, RefusedWritesReachTheCallerWithoutNotification)
{
    ScriptedControl c;
    c.grid->failing << "setAllowFiltering";
    try {
        c.control->setAllowFiltering(false);
        // Reached only if the setter did not throw; FAIL leaves the test at once.
        FAIL() << "no error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), 30000);
    }
    EXPECT_TRUE(c.grid->m_AllowFiltering);

    // Out of the 16-bit range is an overflow; a style other than none or single is refused.
    for (int style : {70000, -40000, 2}) {
        // 70000 and -40000 lie outside -32768 to 32767, while 2 fits the range but is no valid
        // style. The style stays 0 after each.
        EXPECT_THROW(c.control->setBorderStyle(style), platform::RuntimeError) << style;
        EXPECT_EQ(c.control->BorderStyle(), 0);
    }
    // The loop above proves that this call throws; here only the error number is looked at, which
    // EXPECT_THROW cannot do.
    try {
        c.control->setBorderStyle(70000);
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::RuntimeError::Overflow);
    }
    c.control->setBorderStyle(1);
    EXPECT_EQ(c.control->BorderStyle(), 1);
    // Five refused writes came before this one, and none of them left a name in the list.
    EXPECT_EQ(c.notified(), QStringList{"BorderStyle"});
}

TEST(QuadrixtendedForwarding, ReadsAndMethodsCallTheGridAndNotifyNothing)
{
    ScriptedControl c;
    c.grid->rows = 4;
    c.grid->cols = 6;
    EXPECT_EQ(c.control->property("RowCount").toInt(), 4);
    EXPECT_EQ(c.control->property("ColCount").toInt(), 6);
    EXPECT_EQ(c.control->property("Version").toString(), "scripted");
    // The scripted texts carry their indexes, as in "C1.2" for 1 and 2, so arguments passed on in
    // the wrong order would show.
    EXPECT_EQ(c.control->TextValue(2, 3), "203");
    EXPECT_EQ(c.control->ColHeading(1, 2).toString(), "C1.2");

    qint32 next = 0;
    // Called by name through the meta-object, which works only while the method is declared
    // invokable or as a slot. The grid answers 6 for row 5.
    ASSERT_TRUE(QMetaObject::invokeMethod(c.control.get(), "GetNextRow", Q_RETURN_ARG(qint32, next), Q_ARG(qint32, 5)));
    EXPECT_EQ(next, 6);
    bool loaded = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(c.control.get(), "Load", Q_RETURN_ARG(bool, loaded), Q_ARG(QString, "a.cub")));
    EXPECT_TRUE(loaded);
    // Goes in as 2 by pointer. A control that passed on a copy would leave it at 2 here.
    int options = 2;
    EXPECT_TRUE(c.control->Save("a.cub", &options));
    EXPECT_EQ(options, 3);  // changed by the grid, seen by the caller
    EXPECT_TRUE(c.changes->isEmpty());

    // Armed last, because the same call had to succeed above.
    c.grid->failing << "Load";
    EXPECT_THROW(c.control->Load("a.cub"), platform::RuntimeError);
}

TEST(QuadrixtendedForwarding, FieldLookupsAndCollapse)
{
    ScriptedControl c;
    // Region and City share the caption "Area" on purpose, to settle which of them a lookup by
    // caption returns.
    const pivot::Field region = c.grid->cube.Fields().Add("Region", "Area", pivot::RowArea);
    const pivot::Field city = c.grid->cube.Fields().Add("City", "Area", pivot::RowArea);
    const pivot::Field sales = c.grid->cube.Fields().Add("Sales", "Sales", pivot::DataArea);
    // The field is a handle on the cube's data: the name set here is what the lookup through the
    // control finds.
    region.setVarName("vRegion");

    EXPECT_EQ(c.control->GetFieldbyCaption("Area"), region);  // the lower index of two
    EXPECT_TRUE(c.control->GetFieldbyCaption("area").isNull());
    EXPECT_EQ(c.control->GetFieldbyName("City"), city);
    EXPECT_EQ(c.control->GetFieldbyVarName("vRegion"), region);
    EXPECT_TRUE(c.control->ContainsField("Sales"));
    EXPECT_FALSE(c.control->ContainsField("Month"));

    c.control->ExpandAll();
    EXPECT_TRUE(region.Expanded() && city.Expanded() && sales.Expanded());
    c.control->CollapseAll();
    // Joined with "or", so a single field left expanded fails the check. The data field is
    // collapsed along with the row fields.
    EXPECT_FALSE(region.Expanded() || city.Expanded() || sales.Expanded());

    // A failing grid: lookups give no field, ContainsField and CollapseAll pass the error on.
    c.grid->failing << "Fields";
    EXPECT_TRUE(c.control->GetFieldbyName("City").isNull());
    EXPECT_THROW(c.control->ContainsField("City"), platform::RuntimeError);
    EXPECT_THROW(c.control->CollapseAll(), platform::RuntimeError);
}

} // namespace
