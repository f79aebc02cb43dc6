#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pivot {

// A parsed formula of calculated data fields and footer expressions:
//   comparisons, + - * / ^, unary minus, numbers, VarNames, abs, round, iif, min, max, and in footer
//   expressions groupsum/groupavg/groupcount/groupmin/groupmax(VarName).
// Null is NaN. Null operands give null, but min and max skip null arguments (null when every one is); division by
// zero and non-finite results give null.
class Formula {
public:
    enum GroupFunction { GroupSum, GroupAvg, GroupCount, GroupMin, GroupMax };

    // Parses text; ok() tells whether it parsed, error() says why not.
    static Formula parse(const QString& text, bool allowGroupFunctions);

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // Names referenced as plain values and as group-function arguments, in order of first use (as written).
    const QStringList& names() const { return m_names; }

    // Values of names (by index in names()) and of group functions over a name index.
    struct Context {
        std::function<double(int name)> value;
        std::function<double(GroupFunction fn, int name)> group;
    };
    double evaluate(const Context& ctx) const;

private:
    struct Node {
        enum Kind { Number, Name, Neg, Add, Sub, Mul, Div, Pow, Eq, Ne, Lt, Le, Gt, Ge, Abs, Round, Iif, Min, Max,
                    Group };
        explicit Node(Kind k) : kind(k) {}
        Kind kind;
        double number = 0;
        int name = -1;                 // Name and Group
        GroupFunction group = GroupSum;
        std::vector<int> args;
    };
    class Parser;

    double eval(int node, const Context& ctx) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
    QStringList m_names;
    QString m_error;
};

} // namespace pivot
