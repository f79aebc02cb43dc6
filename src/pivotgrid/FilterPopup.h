#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace pivotgrid {

// The item list of a field button: one check box per item (in item order, captions as plain text), a
// search box, "all" toggle, OK and Cancel. OK hands the kept states to the callback and closes.
class FilterPopup : public QFrame {
    Q_OBJECT
public:
    using Apply = std::function<void(const std::vector<bool>& visible)>;
    // The list's own words; the program sets them in its language once at start.
    struct Texts {
        QString all = QStringLiteral("(All)");
        QString ok = QStringLiteral("OK");
        QString cancel = QStringLiteral("Cancel");
        QString search = QStringLiteral("Search");
    };
    static void setTexts(const Texts& texts);
    static const Texts& texts();

    FilterPopup(const QString& title, const QStringList& captions, const std::vector<bool>& visible, Apply apply,
                QWidget* parent);

    int count() const;
    bool isChecked(int i) const;
    void setChecked(int i, bool on);
    void setAllChecked(bool on);
    // Shows only the items whose caption contains the text (case ignored); OK then keeps only the ticked
    // items among those shown, as a search in such a list narrows the filter to what it found.
    void setSearchText(const QString& text);
    QListWidget* list() const { return m_list; }
    // OK: applies the states (the callback) and closes.
    void accept();
    void reject();

private:
    void syncAllBox();
    // Ticked and shown by the search: what OK keeps.
    bool isKept(int i) const;

    QListWidget* m_list;
    QCheckBox* m_all;
    QLineEdit* m_search;
    Apply m_apply;
    bool m_syncing = false;
};

} // namespace pivotgrid
