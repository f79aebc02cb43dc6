#pragma once

#include "pivot/CubeData.h"
#include "pivot/CubeProperties.h"
#include "pivot/CubeResult.h"
#include "pivot/EventArgs.h"
#include "pivot/Field.h"
#include "pivot/FieldCollection.h"
#include "pivot/FieldDef.h"
#include "pivot/PivotFont.h"
#include "platform/Decimal.h"

#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pivot {

struct AxisLayout;
struct GroupSet;
class ResultBuilder;

// The pivot engine: fields, items, fact data, layout, filters, aggregation and navigation of one cube.
// Non-visual; lives on one thread. Reads recompute lazily (stale data, or a dirty layout with
// AutoDataRefresh True); beginUpdate()/endUpdate() batch changes into one recompute and one Filter.
class PivotCube : public QObject {
    Q_OBJECT
public:
    // TooLarge: the file declares more than its load may take (loadBudget); OutOfMemory: the machine had not the
    // memory a load within that budget asked for.
    enum class LoadStatus { Ok, NotACube, FutureVersion, Authentication, Truncated, Malformed, Io, TooLarge, OutOfMemory };
    // Kinds of the internal change notice; ComputeFailed: a recompute ran out of memory (lastComputeError()).
    enum ChangeKind { LayoutChanged = 1, FilterChanged = 2, DataChanged = 4, LookChanged = 8, ComputeFailed = 16 };
    // How the last recompute ended (ours): OutOfMemory when it could not get the memory it needed; the cube then
    // shows no cells (0 x 0) until a change computes it again.
    enum class ComputeStatus { Ok, OutOfMemory };

    explicit PivotCube(QObject* parent = nullptr);
    ~PivotCube() override;

    // Collections
    FieldCollection Fields() { return FieldCollection(this, FieldCollection::AllFields); }
    FieldCollection RowFields() { return FieldCollection(this, RowArea); }
    FieldCollection ColFields() { return FieldCollection(this, ColumnArea); }
    FieldCollection DataFields() { return FieldCollection(this, DataArea); }
    FieldCollection PageFields() { return FieldCollection(this, PageArea); }
    FieldCollection HiddenFields() { return FieldCollection(this, Hidden); }

    // Plain properties (CubeProperties.h)
#define LUMETRA_DECLARE_PROPERTY(type, name, def, group) \
    type name() const { return m_##name; }               \
    void set##name(const type& v);
    LUMETRA_PIVOT_PROPERTIES(LUMETRA_DECLARE_PROPERTY)
#undef LUMETRA_DECLARE_PROPERTY
#define LUMETRA_DECLARE_FONT(name)                              \
    QSharedPointer<PivotFont> name() const { return m_##name; } \
    void set##name(const QSharedPointer<PivotFont>& f);
    LUMETRA_PIVOT_FONTS(LUMETRA_DECLARE_FONT)
#undef LUMETRA_DECLARE_FONT

    bool AutoDataRefresh() const { return m_autoDataRefresh; }
    void setAutoDataRefresh(bool v);
    QString Password() const { return m_password; }
    void setPassword(const QString& v) { m_password = v; }

    // Computed state
    int RowCount();
    int ColCount();
    QVariant RowHeading(int row, int level);
    QVariant ColHeading(int col, int level);
    double DataValue(int row, int col);
    QString TextValue(int row, int col);
    bool IsNull(int row, int col);
    // A cell's value as the exact decimal it is, where it is a sum taken at its measure's decimals (docs/ENGINE.md);
    // none for any other cell. DataValue is the double nearest to it.
    std::optional<platform::Decimal> exactValue(int row, int col);
    qint32 DataPosition(int row, int col);
    static qint32 GetNextRow(qint32 i) { return i < std::numeric_limits<qint32>::max() ? i + 1 : i; }
    static qint32 GetNextCol(qint32 i) { return GetNextRow(i); }
    int GetRowDepth(int row);
    int GetColDepth(int col);
    int GetMaxRowDepth();
    int GetMaxColDepth();
    Field GetDataFieldFromColumn(int col);
    bool IsRowHasTotal(int row);
    bool IsColumnHasTotal(int col);
    bool IsRowHeadingExpanded(int row, int pos);
    bool IsColumnHeadingExpanded(int col, int pos);
    void ExpandRow(int row, int pos, bool flag);
    void ExpandColumn(int col, int pos, bool flag);
    QString Version() const { return QStringLiteral("1.0"); }

    // Data
    void AddRow(const QVariantList& record);
    void AddRowEx(const QVariantList& records);
    void RecalcData();
    // Fetches every row from DCConnect and DCRecordSource (synchronous; progress by LoadProgress).
    void RefreshData();
    // The folder that a relative database file path of DCConnect is read against: the folder of the package the
    // cube belongs to (ours; not stored in the cube file). Empty: such a path is refused.
    void setSourceFolder(const QString& folder) { m_sourceFolder = folder; }
    // Clock of the progress notices in milliseconds (ours; tests inject one). Empty: a monotonic clock.
    void setFetchClock(std::function<qint64()> clock) { m_fetchClock = std::move(clock); }
    // Rows of fact data held (ours).
    qint64 factRowCount() const { return m_data ? qint64(m_data->rows) : 0; }
    std::size_t dataMemoryBytes() const { return m_data ? m_data->memoryBytes() : 0; }
    // The fact data as stored (dictionaries and columns), null before the first row or load.
    const CubeData* factData() const { return m_data.get(); }
    void reserveRows(std::size_t rows);
    // Identity of the fact data held (ours): cubes that share one file's data report the same value.
    const void* dataIdentity() const { return m_data.get(); }

    // Cube file
    bool Load(const QString& file);
    bool Save(const QString& file, int* options);
    LoadStatus lastLoadStatus() const { return m_lastLoadStatus; }
    // A short English text for a load status.
    static QString loadStatusText(LoadStatus status);
    // What one Load may allocate (ours, shared by every cube): the file's size times the expansion ratio, at least
    // the floor and at most the memory limit. Everything a load allocates (columns, dictionaries and their indexes,
    // property lists, maps) is planned from the counts the file declares before it is allocated, and a file that
    // needs more is refused (TooLarge). Save pads a file whose data compresses so well that its size would not
    // allow its own load. A 0 restores a default: the limit min(4 GiB, a quarter of the physical memory), the
    // ratio 64, the floor 64 MiB; a ratio below 2 counts as 2.
    static void setLoadMemoryLimit(std::size_t bytes);
    static std::size_t loadMemoryLimit();
    static void setLoadExpansion(std::size_t ratio, std::size_t floorBytes);
    static std::size_t loadExpansionRatio();
    static std::size_t loadBudget(quint64 fileBytes);
    QString lastFetchError() const { return m_lastFetchError; }
    bool isDynamic() const { return m_dynamic; }

    // Batches and events
    void beginUpdate();
    void endUpdate();
    void setWorkerThreads(int n) { m_workerThreads = n < 0 ? 0 : n; }
    int workerThreads() const { return m_workerThreads; }
    // Aggregation limits (ours; tests and benchmarks force either path with them): the largest dense key space
    // and node matrix, and the fewest rows worth a worker thread. Forgets every computed state.
    void setAggregateLimits(std::size_t denseCellLimit, std::size_t minRowsPerThread);
    // The most node pairs a result lays out as one dense matrix of cells (never more than the aggregation limit
    // above allows); a result of more pairs has its cells laid out sparsely. A host that bounds what a view may
    // take sets it to the cells it allowed. It changes how the next result is laid out, never what it holds.
    void setDenseMatrixLimit(std::size_t pairs) { m_denseMatrixLimit = pairs; }
    // Recomputes performed so far (diagnostics for batch tests).
    int recomputeCount() const { return m_recomputes; }
    ComputeStatus lastComputeStatus() const { return m_computeStatus; }
    // The message of a failed last recompute; empty after one that succeeded.
    QString lastComputeError() const;

    // While alive, the cube raises none of its events; events due meanwhile are dropped.
    class EventSuppressor {
    public:
        explicit EventSuppressor(PivotCube* cube);
        ~EventSuppressor();
        EventSuppressor(const EventSuppressor&) = delete;
        EventSuppressor& operator=(const EventSuppressor&) = delete;

    private:
        QPointer<PivotCube> m_cube;
    };

signals:
    void Filter();
    void LoadCompleted();
    void LoadProgress(qint32 recordIndex, pivot::CancelFlag* cancelLoad);
    void FetchData();
    void BeforeQuery(QString* sql);
    void QueryCompleted();
    // Internal notice to the widget (repaint, empty-result check); never suppressed.
    void changed(int kind, bool suppressed);

private:
    friend class Field;
    friend class FieldCollection;
    friend class ItemCollection;
    friend class DataItem;
    friend class CubeFile;

    // Definition access for the handles; each throws PivotError 5 on an invalid handle.
    FieldDef& fieldDef(int id, quint64 gen);
    void checkField(int id, quint64 gen) const;
    const std::vector<int>& area(int orientation) const { return m_areas[orientation]; }
    int positionOf(int id) const;
    void moveField(int id, int orientation, int position);
    void setFieldOrientation(int id, quint64 gen, int orientation);
    void setFieldPosition(int id, quint64 gen, int position);
    void setFieldExpanded(int id, quint64 gen, bool expanded);
    void setItemVisible(int field, std::uint32_t code, quint64 gen, bool visible);
    void setItemsVisible(int field, quint64 fieldGen, const std::vector<bool>& visibleInOrder);
    void setItemCaption(int field, std::uint32_t code, quint64 gen, const QString& caption);
    void checkItem(int field, std::uint32_t code, quint64 gen) const;
    const Column* column(int field) const;
    // Item codes of a field in item order (sorted once per dictionary and sort settings).
    const std::vector<std::uint32_t>& itemOrder(int field);
    // Shown or hidden item codes in item order.
    const std::vector<std::uint32_t>& itemSubset(int field, bool hidden);
    // Position of each code in itemOrder(field).
    const std::vector<std::uint32_t>& itemRank(int field);
    void invalidateItemOrder(int field);
    Field makeField(int id) { return Field(this, id, m_fieldGen); }
    DataItem makeItem(int field, std::uint32_t code) { return DataItem(this, field, code, m_itemGen); }
    void clearFields();
    // Name or Calculated of a field changed: formulas are parsed again.
    void fieldDefinitionChanged(int id);
    void footerExpressionChanged(int id, const QString& dataVarName);
    Field addField(const QString& name, const QString& caption, int orientation);

    // Change tracking
    void markDirty(int kind);
    void markStale();
    void filterChanged();
    const CubeResult& result();
    bool recomputeDue() const;
    // Recomputes the result; never throws for want of memory (lastComputeStatus() says it).
    void recompute();
    // The stages of a recompute: requests, aggregate or reuse, filter and roll-up, build, formulas.
    struct ComputePlan;
    void computeResult();
    std::unique_ptr<CubeResult> startResult();
    void planAggregation(ComputePlan& plan) const;
    void planRequests(ComputePlan& plan, const CubeResult& res) const;
    // Which data fields' cells are sums taken exactly, for exactValue.
    void markExactSums(const ComputePlan& plan, CubeResult& res) const;
    AxisLayout axisLayout(ComputePlan& plan, const std::vector<int>& fields);
    // Whole-node value of a field, for ranking by it.
    double derivedNodeValue(const ComputePlan& plan, const ResultBuilder& builder, bool isRow, int field, int node,
                            int depth) const;
    // The finest groups into the cache, aggregated again unless the cached ones come from the same input.
    void aggregateOrReuse(const ComputePlan& plan);
    std::size_t shownLevels(const std::vector<int>& fields, bool footers) const;
    // Filters the cached groups by the axes' hidden items, or merges them up to the shown levels (returns true).
    bool rollUpOrFilter(const ComputePlan& plan, std::size_t rowLevels, std::size_t colLevels,
                        GroupSet& reduced) const;
    CubeData& mutableData();
    void appendRecord(CubeData& data, const QVariantList& record);
    void adoptPendingItem(FieldDef& d, std::uint32_t code, const QString& name);
    // The fetch of RefreshData without its LoadCompleted; throws PivotError E_FAIL.
    void fetchRows();
    // Puts fetched data in place, carrying item visibility and captions over by Name.
    void adoptFetched(std::shared_ptr<CubeData> data);
    // The one fetch of a dynamic cube: never throws; a failure is kept in lastFetchError().
    void fetchDynamic(bool raiseLoadCompleted);

    // Computed-state helpers
    const AxisLine& rowLine(int row);
    void checkCell(int row, int col);
    void columnOf(int col, std::size_t* line, int* dataIndex);
    std::optional<platform::Decimal> exactAt(int row, int dataIndex, std::int32_t slot) const;
    QVariant heading(const Axis& axis, const AxisLine& line, int level, int dataIndex);
    bool headingExpanded(const Axis& axis, int line, int pos, int fieldCount);
    void setExpandOverride(const Axis& axis, int line, int pos, bool flag, int orientation);
    bool isNodeExpanded(const Axis& axis, int node) const;
    // Field whose VarName matches (case ignored, first by index), or -1.
    int fieldByVarName(const QString& varName) const;
    // Calculated fields, footers and percentages on top of the aggregated cells.
    struct FormulaPass;
    void evaluateFormulas(CubeResult& res, const ResultBuilder& builder, const std::vector<int>& requestOf);
    QString overrideKey(const Axis& axis, int node) const;

    std::vector<FieldDef> m_fields;
    std::vector<int> m_areas[5];
    std::shared_ptr<CubeData> m_data;
    std::vector<std::vector<std::uint32_t>> m_itemOrder;   // per field, empty = to be built
    std::vector<std::vector<std::uint32_t>> m_itemRank;
    QHash<QString, std::pair<int, bool>> m_expandOverrides;  // by item path key: (field of the item, shown)

    std::unique_ptr<CubeResult> m_result;
    bool m_stale = true;
    bool m_dirty = false;
    int m_recomputes = 0;
    ComputeStatus m_computeStatus = ComputeStatus::Ok;
    int m_workerThreads = 0;
    std::size_t m_denseCellLimit = std::size_t(1) << 24;
    std::size_t m_denseMatrixLimit = std::size_t(1) << 24;
    std::size_t m_minRowsPerThread = 100000;
    struct ComputeCache;
    std::unique_ptr<ComputeCache> m_cache;   // what the last recompute leaves to the next

    int m_updateDepth = 0;
    int m_suppressDepth = 0;
    bool m_batchFilter = false;
    quint64 m_fieldGen = 1;
    quint64 m_itemGen = 1;

    bool m_autoDataRefresh = false;
    QString m_password;
    QString m_sourceFolder;
    LoadStatus m_lastLoadStatus = LoadStatus::Ok;
    QString m_lastFetchError;
    QString m_formulaError;   // the last recompute's formula error, for RecalcData
    bool m_dynamic = false;
    bool m_fetching = false;
    std::function<qint64()> m_fetchClock;

#define LUMETRA_DECLARE_MEMBER(type, name, def, group) type m_##name = def;
    LUMETRA_PIVOT_PROPERTIES(LUMETRA_DECLARE_MEMBER)
#undef LUMETRA_DECLARE_MEMBER
#define LUMETRA_DECLARE_FONT_MEMBER(name) QSharedPointer<PivotFont> m_##name;
    LUMETRA_PIVOT_FONTS(LUMETRA_DECLARE_FONT_MEMBER)
#undef LUMETRA_DECLARE_FONT_MEMBER
};

// The suppression scope under its own name, as callers write it: pivot::EventSuppressor quiet(cube);
using EventSuppressor = PivotCube::EventSuppressor;

} // namespace pivot
