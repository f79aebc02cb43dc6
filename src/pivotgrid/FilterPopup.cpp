/*
 * Lets the user tick items in a searchable popup list and hands the result to a callback. The list
 * widget holds the state: ticks and hidden flags live on its items, and the "all" box is
 * recomputed from them after each change. Typing in the search box only hides items, so their
 * ticks survive until the search is cleared. OK collects one flag per item, closes the popup and
 * then runs the callback; Cancel drops the callback first.
 */
#include "pivotgrid/FilterPopup.h"

#include "pivotgrid/LineDelegate.h"
#include "platform/ShownLine.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pivotgrid {

namespace {
FilterPopup::Texts& sharedTexts()
{
    static FilterPopup::Texts texts;
    return texts;
}
} // namespace

// Reaches only popups built afterwards, since the constructor puts the words into its widgets.
void FilterPopup::setTexts(const Texts& texts) { sharedTexts() = texts; }
const FilterPopup::Texts& FilterPopup::texts() { return sharedTexts(); }

FilterPopup::FilterPopup(const QString& title, const QStringList& captions, const std::vector<bool>& visible,
                         Apply apply, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_apply(std::move(apply))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setObjectName(QStringLiteral("pivotFilterPopup"));
    setStyleSheet(QStringLiteral(
        "#pivotFilterPopup { background: #ffffff; border: 1px solid #b8c2cc; border-radius: 4px; }"
        "QListWidget { border: 1px solid #dde3e9; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* heading = new QLabel(this);
    heading->setTextFormat(Qt::PlainText);
    heading->setText(platform::ShownLine::cut(title));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    m_search = new QLineEdit(this);
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(texts().search);
    layout->addWidget(m_search);
    m_all = new QCheckBox(this);
    m_all->setTristate(true);
    m_all->setText(texts().all);
    layout->addWidget(m_all);
    m_list = new QListWidget(this);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new LineDelegate(m_list));
    for (int i = 0; i < captions.size(); ++i) {
        auto* item = new QListWidgetItem(m_list);
        item->setText(captions[i]);   // QListWidgetItem shows plain text
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // A `visible` shorter than `captions` leaves the surplus items unticked.
        item->setCheckState(std::size_t(i) < visible.size() && visible[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(texts().ok, this);
    auto* cancel = new QPushButton(texts().cancel, this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(240, 320);
    // Called by hand because the items were filled before itemChanged was connected.
    syncAllBox();
    // The search box has the keyboard as soon as the list opens: the first keys typed search.
    m_search->setFocus();

    connect(ok, &QPushButton::clicked, this, &FilterPopup::accept);
    connect(cancel, &QPushButton::clicked, this, &FilterPopup::reject);
    connect(m_search, &QLineEdit::textChanged, this, &FilterPopup::setSearchText);
    connect(m_list, &QListWidget::itemChanged, this, [this] { syncAllBox(); });
    // `clicked` comes from the user only, so setCheckState in syncAllBox cannot loop back here. A
    // tristate box steps from unticked to partly ticked to ticked, so either of the first two
    // clicks ticks all and a click on the full box clears it.
    connect(m_all, &QCheckBox::clicked, this, [this] {
        // A click on the partly ticked box ticks everything.
        setAllChecked(m_all->checkState() != Qt::Unchecked);
    });
}

int FilterPopup::count() const { return m_list->count(); }

bool FilterPopup::isChecked(int i) const
{
    const QListWidgetItem* item = m_list->item(i);
    return item && item->checkState() == Qt::Checked;
}

void FilterPopup::setChecked(int i, bool on)
{
    if (QListWidgetItem* item = m_list->item(i))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Touches only the items the search shows. m_syncing mutes the recount that each itemChanged would
// start; one recount follows at the end.
void FilterPopup::setAllChecked(bool on)
{
    m_syncing = true;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (!item->isHidden())
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    m_syncing = false;
    syncAllBox();
}

void FilterPopup::setSearchText(const QString& text)
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        item->setHidden(!text.isEmpty() && !item->text().contains(text, Qt::CaseInsensitive));
    }
    // Hiding an item emits no itemChanged, so the recount is asked for here.
    syncAllBox();
}

bool FilterPopup::isKept(int i) const
{
    // isChecked is false for an index out of range, which keeps the null item from being
    // dereferenced.
    return isChecked(i) && !m_list->item(i)->isHidden();
}

void FilterPopup::syncAllBox()
{
    if (m_syncing)
        return;
    // Counts shown items only: with 5 items and a search showing 2, both ticked, the box is fully
    // ticked. Nothing shown gives 0 and an unticked box.
    int on = 0, shown = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        shown += m_list->item(i)->isHidden() ? 0 : 1;
        on += isKept(i) ? 1 : 0;
    }
    m_all->setCheckState(on == 0 ? Qt::Unchecked : on == shown ? Qt::Checked : Qt::PartiallyChecked);
}

void FilterPopup::accept()
{
    std::vector<bool> states(std::size_t(m_list->count()));
    for (int i = 0; i < m_list->count(); ++i)
        states[std::size_t(i)] = isKept(i);
    // The callback moves to a local because closing deletes the popup (WA_DeleteOnClose); after
    // close() no member is used.
    Apply apply = std::move(m_apply);
    m_apply = nullptr;
    close();
    if (apply)
        apply(states);
}

void FilterPopup::reject()
{
    m_apply = nullptr;
    close();
}

} // namespace pivotgrid
