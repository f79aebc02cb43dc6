#include "ControlTestSupport.h"

#include <QMetaProperty>

using control_test::ScriptedControl;

namespace {

// A value of the property's type that differs from the grid's default.
QVariant otherValue(const QMetaProperty& p, const QObject* object)
{
    switch (p.metaType().id()) {
    case QMetaType::Bool:
        return !p.read(object).toBool();
    case QMetaType::Short:
        return QVariant::fromValue(qint16(7));
    case QMetaType::Int:
        return 1;
    case QMetaType::Float:
        return QVariant::fromValue(0.5f);
    case QMetaType::QString:
        return QStringLiteral("changed");
    case QMetaType::QVariant:
        return QVariant::fromValue(QVariant(9));
    default:
        return QVariant::fromValue(QSharedPointer<pivot::PivotFont>::create());
    }
}

TEST(QuadrixtendedForwarding, EveryWritablePropertyReachesItsTargetAndNotifiesItsOwnNameOnce)
{
    // Members that live on the frame or on the grid's site rather than in the grid.
    const QStringList elsewhere{"BorderStyle", "CausesValidation", "ToolTipText"};
    ScriptedControl c;
    const QMetaObject* mo = c.control->metaObject();
    int writable = 0;
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isWritable())
            continue;
        ++writable;
        const QString name = QString::fromLatin1(p.name());
        QVariant value = otherValue(p, c.control.get());
        if (name == "BorderStyle")
            value = 1;
        if (name == "CausesValidation")
            value = false;
        c.changes->clear();
        c.grid->calls.clear();
        ASSERT_TRUE(c.control->setProperty(p.name(), value)) << p.name();
        EXPECT_EQ(c.notified(), QStringList{name});
        if (!elsewhere.contains(name)) {
            EXPECT_EQ(c.grid->calls, QStringList{"set" + name});
        }
        EXPECT_TRUE(c.control->property(p.name()) == value) << p.name();
    }
    EXPECT_EQ(writable, 82);  // plus ColWidth, which takes a column
}

TEST(QuadrixtendedForwarding, IndexedWidthFontsAndSiteMembers)
{
    ScriptedControl c;
    c.control->setColWidth(3, 1200);
    EXPECT_EQ(c.grid->widths.value(3), 1200.0f);
    EXPECT_EQ(c.control->ColWidth(3), 1200.0f);

    // A font is handed over by reference, and reading gives the grid's own object.
    auto font = QSharedPointer<pivot::PivotFont>::create();
    c.control->setFont(font);
    EXPECT_EQ(c.grid->m_Font.data(), font.data());
    EXPECT_EQ(c.control->Font().data(), font.data());

    c.control->setToolTipText("Sales by region");
    EXPECT_EQ(c.grid->toolTip(), "Sales by region");
    EXPECT_TRUE(c.control->CausesValidation());
    c.control->setCausesValidation(false);
    EXPECT_FALSE(c.control->CausesValidation());
    EXPECT_EQ(c.notified(), (QStringList{"ColWidth", "Font", "ToolTipText", "CausesValidation"}));
}

TEST(QuadrixtendedForwarding, RefusedWritesReachTheCallerWithoutNotification)
{
    ScriptedControl c;
    c.grid->failing << "setAllowFiltering";
    try {
        c.control->setAllowFiltering(false);
        FAIL() << "no error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), 30000);
    }
    EXPECT_TRUE(c.grid->m_AllowFiltering);

    // Out of the 16-bit range is an overflow; a style other than none or single is refused.
    for (int style : {70000, -40000, 2}) {
        EXPECT_THROW(c.control->setBorderStyle(style), platform::RuntimeError) << style;
        EXPECT_EQ(c.control->BorderStyle(), 0);
    }
    try {
        c.control->setBorderStyle(70000);
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::RuntimeError::Overflow);
    }
    c.control->setBorderStyle(1);
    EXPECT_EQ(c.control->BorderStyle(), 1);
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
    EXPECT_EQ(c.control->TextValue(2, 3), "203");
    EXPECT_EQ(c.control->ColHeading(1, 2).toString(), "C1.2");

    qint32 next = 0;
    ASSERT_TRUE(QMetaObject::invokeMethod(c.control.get(), "GetNextRow", Q_RETURN_ARG(qint32, next), Q_ARG(qint32, 5)));
    EXPECT_EQ(next, 6);
    bool loaded = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(c.control.get(), "Load", Q_RETURN_ARG(bool, loaded), Q_ARG(QString, "a.cub")));
    EXPECT_TRUE(loaded);
    int options = 2;
    EXPECT_TRUE(c.control->Save("a.cub", &options));
    EXPECT_EQ(options, 3);  // changed by the grid, seen by the caller
    EXPECT_TRUE(c.changes->isEmpty());

    c.grid->failing << "Load";
    EXPECT_THROW(c.control->Load("a.cub"), platform::RuntimeError);
}

TEST(QuadrixtendedForwarding, FieldLookupsAndCollapse)
{
    ScriptedControl c;
    const pivot::Field region = c.grid->cube.Fields().Add("Region", "Area", pivot::RowArea);
    const pivot::Field city = c.grid->cube.Fields().Add("City", "Area", pivot::RowArea);
    const pivot::Field sales = c.grid->cube.Fields().Add("Sales", "Sales", pivot::DataArea);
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
    EXPECT_FALSE(region.Expanded() || city.Expanded() || sales.Expanded());

    // A failing grid: lookups give no field, ContainsField and CollapseAll pass the error on.
    c.grid->failing << "Fields";
    EXPECT_TRUE(c.control->GetFieldbyName("City").isNull());
    EXPECT_THROW(c.control->ContainsField("City"), platform::RuntimeError);
    EXPECT_THROW(c.control->CollapseAll(), platform::RuntimeError);
}

} // namespace
