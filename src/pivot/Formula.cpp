/*
 * Compiles a formula string into a flat vector of nodes by recursive descent, then computes a
 * number by walking that vector as a tree. Each grammar level calls the next tighter one and
 * returns the index of its node, so children are stored before their parents and the root comes
 * last. A failure is carried in m_error: the levels return -1 up to run(), and parse() then drops
 * the nodes. Evaluation leaves the tree unchanged and gets field values through the context's
 * callbacks.
 */
#include "pivot/Formula.h"

#include <cmath>
#include <limits>

namespace pivot {

namespace {
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();
// Also bounds the recursion of eval(): a chain such as 1+1+1 is built by a loop, which the depth
// limit does not count, yet each operator adds a level to the tree.
constexpr int kMaxLength = 4096;
constexpr int kMaxDepth = 64;

// Turns an overflow or an undefined result into null, so that 1e308 * 10 comes out as NaN and not
// as infinity.
double finite(double v)
{
    return std::isfinite(v) ? v : kNull;
}
} // namespace

class Formula::Parser {
public:
    Parser(Formula& f, const QString& text, bool groups) : m_f(f), m_text(text), m_groups(groups) {}

    void run()
    {
        if (m_text.size() > kMaxLength)
            return fail(QStringLiteral("the formula is longer than %1 characters").arg(kMaxLength));
        skip();
        if (m_pos >= m_text.size())
            return fail(QStringLiteral("the formula is empty"));
        const int root = compare();
        if (!m_f.m_error.isEmpty())
            return;
        // compare() stops at the first text it cannot use, so anything left over is an error: 1 <
        // 2 < 3 ends here with "< 3" unexpected.
        skip();
        if (m_pos < m_text.size())
            return fail(QStringLiteral("unexpected \"%1\" at %2").arg(m_text.mid(m_pos, 10)).arg(m_pos + 1));
        m_f.m_root = root;
    }

private:
    void fail(const QString& why)
    {
        if (m_f.m_error.isEmpty())
            m_f.m_error = why;
    }
    bool failed() const { return !m_f.m_error.isEmpty(); }
    void skip()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    // Skips spaces even when op does not match, so m_pos then stands at the next token.
    bool take(const char* op)
    {
        skip();
        const QLatin1String s(op);
        if (m_text.mid(m_pos, s.size()) == s) {
            m_pos += s.size();
            return true;
        }
        return false;
    }
    // Returns an index, since a pointer into the vector would dangle once a later node makes it
    // grow.
    int add(Node n)
    {
        m_f.m_nodes.push_back(std::move(n));
        return int(m_f.m_nodes.size()) - 1;
    }
    int binary(Node::Kind k, int a, int b)
    {
        Node n{k};
        n.args = {a, b};
        return add(std::move(n));
    }
    // Counts one level for each active compare(), unary() and primary(), so a pair of parentheses
    // costs three: a number inside 20 pairs reaches 63 and passes, a 21st pair goes over 64. The
    // constructor can only record the error, so its user has to test failed() before going deeper.
    struct Depth {
        Parser& p;
        explicit Depth(Parser& parser) : p(parser)
        {
            if (++p.m_depth > kMaxDepth)
                p.fail(QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth));
        }
        ~Depth() { --p.m_depth; }
    };

    int compare()
    {
        Depth d(*this);
        if (failed())
            return -1;
        const int a = sum();
        if (failed())
            return -1;
        // Two-character operators have to come first: with "<" ahead of "<=", the text a<=b would
        // lose its "<" and leave sum() to fail on "=b".
        static const std::pair<const char*, Node::Kind> ops[] = {
            {"<>", Node::Ne}, {"<=", Node::Le}, {">=", Node::Ge}, {"=", Node::Eq}, {"<", Node::Lt}, {">", Node::Gt}};
        for (const auto& [text, kind] : ops) {
            if (take(text)) {
                const int b = sum();
                return failed() ? -1 : binary(kind, a, b);
            }
        }
        return a;
    }
    // Left-associative: the loop makes each result the left operand of the next, so 10-4-3 becomes
    // (10-4)-3 = 3. When product() fails, a node with operand -1 is still added, which parse()
    // removes with the rest.
    int sum()
    {
        int a = product();
        while (!failed()) {
            if (take("+"))
                a = binary(Node::Add, a, product());
            else if (take("-"))
                a = binary(Node::Sub, a, product());
            else
                break;
        }
        return failed() ? -1 : a;
    }
    int product()
    {
        int a = unary();
        while (!failed()) {
            if (take("*"))
                a = binary(Node::Mul, a, unary());
            else if (take("/"))
                a = binary(Node::Div, a, unary());
            else
                break;
        }
        return failed() ? -1 : a;
    }
    // A minus binds looser than ^, because its operand is parsed down to power(): -2^2 is -(2^2) =
    // -4. The call to itself accepts repeated signs, as in --2.
    int unary()
    {
        Depth d(*this);
        if (failed())
            return -1;
        if (take("-")) {
            const int a = unary();
            if (failed())
                return -1;
            Node n{Node::Neg};
            n.args = {a};
            return add(std::move(n));
        }
        return power();
    }
    int power()
    {
        const int a = primary();
        if (failed())
            return -1;
        if (take("^")) {
            // The exponent goes back to unary(), which allows a sign, as in 2^-1 = 0.5, and groups
            // to the right: 2^3^2 is 2^9 = 512.
            const int b = unary();
            return failed() ? -1 : binary(Node::Pow, a, b);
        }
        return a;
    }
    // Ignores case, so Sales and SALES share one index and the first spelling is kept. The context
    // callbacks receive this index.
    int nameIndex(const QString& name)
    {
        for (int i = 0; i < m_f.m_names.size(); ++i)
            if (m_f.m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        m_f.m_names << name;
        return int(m_f.m_names.size()) - 1;
    }
    int primary()
    {
        Depth d(*this);
        if (failed())
            return -1;
        skip();
        if (m_pos >= m_text.size()) {
            fail(QStringLiteral("unexpected end of the formula"));
            return -1;
        }
        const QChar c = m_text[m_pos];
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit()))
            return number();
        if (take("(")) {
            const int e = compare();
            if (failed())
                return -1;
            if (!take(")")) {
                fail(QStringLiteral("\")\" expected at %1").arg(m_pos + 1));
                return -1;
            }
            return e;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                ++m_pos;
            const QString name = m_text.mid(start, m_pos - start);
            // A name followed by "(", with or without spaces between, is a function call;
            // otherwise it is a field value, so a field may be called min as long as no
            // parenthesis follows.
            if (take("("))
                return call(name);
            Node n{Node::Name};
            n.name = nameIndex(name);
            return add(std::move(n));
        }
        fail(QStringLiteral("unexpected \"%1\" at %2").arg(c).arg(m_pos + 1));
        return -1;
    }
    int number()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos].isDigit())
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('.')) {
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == QLatin1Char('e') || m_text[m_pos] == QLatin1Char('E'))) {
            qsizetype p = m_pos + 1;
            if (p < m_text.size() && (m_text[p] == QLatin1Char('+') || m_text[p] == QLatin1Char('-')))
                ++p;
            // The exponent is consumed only when a digit follows: in 2e+x the number ends at 2,
            // and the rest is left for the caller to reject.
            if (p < m_text.size() && m_text[p].isDigit()) {
                m_pos = p;
                while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                    ++m_pos;
            }
        }
        bool ok = false;
        Node n{Node::Number};
        n.number = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok) {
            fail(QStringLiteral("bad number at %1").arg(start + 1));
            return -1;
        }
        return add(std::move(n));
    }
    int call(const QString& name)
    {
        const QString fn = name.toLower();
        static const std::pair<const char*, GroupFunction> groups[] = {
            {"groupsum", GroupSum}, {"groupavg", GroupAvg}, {"groupcount", GroupCount}, {"groupmin", GroupMin},
            {"groupmax", GroupMax}};
        for (const auto& [gname, g] : groups) {
            if (fn != QLatin1String(gname))
                continue;
            if (!m_groups) {
                fail(QStringLiteral("%1 is only allowed in total rows").arg(name));
                return -1;
            }
            skip();
            // The argument is a bare name and not an expression: groupsum(a+b) stops at the + and
            // is refused.
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                ++m_pos;
            const QString arg = m_text.mid(start, m_pos - start);
            if (arg.isEmpty() || !take(")")) {
                fail(QStringLiteral("%1 takes one field name").arg(name));
                return -1;
            }
            Node n{Node::Group};
            n.group = g;
            n.name = nameIndex(arg);
            return add(std::move(n));
        }
        Node n{Node::Abs};
        // The 1 << 20 below is more arguments than kMaxLength characters can hold, so min and max
        // have in effect no upper limit.
        int minArgs = 1, maxArgs = 1;
        if (fn == QLatin1String("abs"))
            n.kind = Node::Abs;
        else if (fn == QLatin1String("round"))
            n.kind = Node::Round, maxArgs = 2;
        else if (fn == QLatin1String("iif"))
            n.kind = Node::Iif, minArgs = maxArgs = 3;
        else if (fn == QLatin1String("min"))
            n.kind = Node::Min, maxArgs = 1 << 20;
        else if (fn == QLatin1String("max"))
            n.kind = Node::Max, maxArgs = 1 << 20;
        else {
            fail(QStringLiteral("unknown function %1").arg(name));
            return -1;
        }
        // An empty list skips the loop and then fails the count check, as each function here needs
        // an argument.
        if (!take(")")) {
            do {
                const int a = compare();
                if (failed())
                    return -1;
                n.args.push_back(a);
            } while (take(","));
            if (!take(")")) {
                fail(QStringLiteral("\")\" expected at %1").arg(m_pos + 1));
                return -1;
            }
        }
        if (int(n.args.size()) < minArgs || int(n.args.size()) > maxArgs) {
            fail(QStringLiteral("wrong number of arguments for %1").arg(name));
            return -1;
        }
        return add(std::move(n));
    }

    Formula& m_f;
    const QString& m_text;
    bool m_groups;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// On failure the nodes go but the names met so far stay, and the root of -1 makes evaluate()
// return null.
Formula Formula::parse(const QString& text, bool allowGroupFunctions)
{
    Formula f;
    Parser(f, text, allowGroupFunctions).run();
    if (!f.ok()) {
        f.m_nodes.clear();
        f.m_root = -1;
    }
    return f;
}

double Formula::evaluate(const Context& ctx) const
{
    return m_root < 0 ? kNull : eval(m_root, ctx);
}

double Formula::eval(int index, const Context& ctx) const
{
    const Node& n = m_nodes[std::size_t(index)];
    const auto arg = [&](std::size_t i) { return eval(n.args[i], ctx); };
    switch (n.kind) {
    case Node::Number: return n.number;
    // ctx.value has to be set when the formula uses names, as calling an empty std::function
    // throws; an empty ctx.group just gives null.
    case Node::Name: return ctx.value(n.name);
    case Node::Group: return ctx.group ? ctx.group(n.group, n.name) : kNull;
    case Node::Neg: return -arg(0);
    case Node::Iif: {
        // A null condition counts as false and picks the third argument.
        const double c = arg(0);
        return (!std::isnan(c) && c != 0) ? arg(1) : arg(2);   // only the chosen branch is evaluated
    }
    case Node::Min:
    case Node::Max: {
        double best = kNull;
        for (std::size_t i = 0; i < n.args.size(); ++i) {
            const double v = arg(i);
            if (std::isnan(v))
                continue;
            if (std::isnan(best) || (n.kind == Node::Min ? v < best : v > best))
                best = v;
        }
        return best;
    }
    case Node::Abs: return std::fabs(arg(0));
    case Node::Round: {
        const double v = arg(0);
        const double digits = n.args.size() > 1 ? arg(1) : 0;
        if (std::isnan(v) || std::isnan(digits))
            return kNull;
        // Negative digits round left of the point: round(1234, -2) scales by 0.01 to 12.34, rounds
        // to 12 and returns 1200. A fraction in digits is cut off.
        const double p = std::pow(10.0, std::trunc(digits));
        return finite(std::round(v * p) / p);   // half away from zero
    }
    default: break;
    }
    // What remains are the two-operand kinds. Null is tested before comparing, because NaN is
    // unequal to everything: without the test, null <> 1 would be true rather than null.
    const double a = arg(0);
    const double b = arg(1);
    if (std::isnan(a) || std::isnan(b))
        return kNull;
    switch (n.kind) {
    case Node::Add: return finite(a + b);
    case Node::Sub: return finite(a - b);
    case Node::Mul: return finite(a * b);
    case Node::Div: return b == 0 ? kNull : finite(a / b);
    case Node::Pow: return finite(std::pow(a, b));
    case Node::Eq: return a == b ? 1 : 0;
    case Node::Ne: return a != b ? 1 : 0;
    case Node::Lt: return a < b ? 1 : 0;
    case Node::Le: return a <= b ? 1 : 0;
    case Node::Gt: return a > b ? 1 : 0;
    case Node::Ge: return a >= b ? 1 : 0;
    default: return kNull;
    }
}

} // namespace pivot
