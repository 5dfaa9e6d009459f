/*
 * Holds a query result in memory and orders its rows by a named index. order_ maps each shown row
 * to a record, and Resort rebuilds it. Each setter of a QueryIndex calls Changed, which reaches
 * IndexChanged, which reapplies SetIndexName when that index is current or carries the pending
 * name. SetIndexName resorts and moves persistent indexes so views keep their cells. Rows are
 * reported only while the data set is active.
 */
#include "QueryDataSet.h"

#include <algorithm>
#include <numeric>

void QueryIndex::SetFields(const QString& fields) {
    fields_ = fields;
    Changed();
}

void QueryIndex::SetName(const QString& name) {
    name_ = name;
    Changed();
}

void QueryIndex::SetOptions(TFDSortOptions options) {
    options_ = options;
    Changed();
}

void QueryIndex::SetActive(bool active) {
    // Deactivating always succeeds; activating throws before any state changes.
    if (active && (name_.isEmpty() || fields_.isEmpty()))
        throw std::invalid_argument(
            "Index kann nicht aktiviert werden: Name und Felder müssen angegeben sein");
    active_ = active;
    Changed();
}

bool QueryIndex::Selected() const {
    return query_->current_ == this;
}

void QueryIndex::SetSelected(bool selected) {
    if (selected == Selected()) return;
    if (selected) {
        // Activating first makes an index without a name or fields throw before it can become
        // current; SetIndexName then finds the first index with that name, ignoring case.
        SetActive(true);
        query_->SetIndexName(name_);
    } else {
        query_->SetIndexName({});
    }
}

void QueryIndex::Changed() {
    query_->IndexChanged(*this);
}

QueryIndex* QueryIndexes::FindIndex(const QString& name) const {
    for (const auto& item : items_)
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

QueryIndex* QueryIndexes::Add() {
    // The constructor is private, reachable through the friend declaration, so std::make_unique
    // cannot build it.
    items_.push_back(std::unique_ptr<QueryIndex>(new QueryIndex(query_)));
    return items_.back().get();
}

QueryDataSet::QueryDataSet(QObject* parent) : DataSet(parent), indexes_(*this) {}

void QueryDataSet::SetFieldNames(const QStringList& names) {
    beginResetModel();
    fieldNames_ = names;
    for (auto& record : records_)
        record.resize(names.size());
    endResetModel();
}

void QueryDataSet::AppendRecord(const QVariantList& values) {
    // With 3 fields, 5 values keep the first 3, and 1 value gets two null values appended.
    QVariantList record = values.mid(0, fieldNames_.size());
    record.resize(fieldNames_.size());
    records_.push_back(std::move(record));
    // The new record is shown last until a resort, which happens here only while active.
    order_.push_back(static_cast<int>(records_.size() - 1));
    if (active_) {
        beginResetModel();
        Resort();
        endResetModel();
    }
}

QVariant QueryDataSet::Value(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= fieldNames_.size()) return {};
    return records_[static_cast<size_t>(order_[static_cast<size_t>(row)])][column];
}

void QueryDataSet::SetActive(bool active) {
    if (active == active_) return;
    beginResetModel();
    active_ = active;
    // The reset covers both directions, since rowCount is 0 while inactive.
    Resort();
    endResetModel();
}

QString QueryDataSet::FieldName(int column) const {
    return fieldNames_.value(column);
}

void QueryDataSet::SetIndexName(const QString& name) {
    indexName_ = name;
    // indexName_ keeps the name even when no index has it, so an index that later takes that name
    // becomes current through IndexChanged.
    current_ = name.isEmpty() ? nullptr : indexes_.FindIndex(name);
    if (active_) emit layoutAboutToBeChanged();
    // Persistent indexes are saved as record numbers before Resort changes order_. A cell on
    // record 4 shown at row 0 then moves to the row where record 4 now stands, say row 2.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> recordsBefore;
    for (const QModelIndex& index : before)
        recordsBefore.push_back(order_[static_cast<size_t>(index.row())]);
    Resort();
    // While inactive there are no rows, and no layout signals were sent.
    if (!active_) return;
    std::vector<int> rowOf(records_.size());
    for (size_t row = 0; row < order_.size(); ++row)
        rowOf[static_cast<size_t>(order_[row])] = static_cast<int>(row);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(
            index(rowOf[static_cast<size_t>(recordsBefore[static_cast<size_t>(i)])], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void QueryDataSet::SetIndexesActive(bool on) {
    indexesActive_ = on;
    // Reapplying the current name resorts the rows under the new flag.
    SetIndexName(indexName_);
}

QString QueryDataSet::IndexName() const {
    // With no matching index, the name asked for is still reported.
    return current_ ? current_->Name() : indexName_;
}

void QueryDataSet::IndexChanged(QueryIndex& index) {
    // A renamed current index stays current; an index that takes the pending name becomes current.
    if (&index == current_ ||
        (!current_ && !indexName_.isEmpty() && index.Name().compare(indexName_, Qt::CaseInsensitive) == 0))
        SetIndexName(index.Name());
}

void QueryDataSet::Resort() {
    // Rows start in insertion order, which stays whenever no active index is in force.
    order_.resize(records_.size());
    std::iota(order_.begin(), order_.end(), 0);
    const QueryIndex* current = current_;
    if (!indexesActive_ || !current || !current->Active()) return;

    std::vector<int> columns;
    for (const QString& field : current->Fields().split(u';', Qt::SkipEmptyParts)) {
        // Unknown names are skipped: "a; x" over fields a,b sorts by column 0 only.
        const int column = static_cast<int>(fieldNames_.indexOf(field.trimmed()));
        if (column >= 0) columns.push_back(column);
    }
    const TFDSortOptions options = current->Options();
    const bool descending = options.testFlag(soDescending);
    // Ascending puts nulls last unless soNullFirst is set; descending puts them first unless
    // soDescNullLast is set.
    const bool nullsFirst = descending ? !options.testFlag(soDescNullLast) : options.testFlag(soNullFirst);
    const Qt::CaseSensitivity cs = options.testFlag(soNoCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;

    auto compare = [&](const QVariant& a, const QVariant& b) -> int {
        if (a.isNull() || b.isNull()) {
            if (a.isNull() == b.isNull()) return 0;
            // Null placement is decided before the descending flip, so it is never reversed.
            return a.isNull() == nullsFirst ? -1 : 1;
        }
        int result;
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
            result = a.toString().compare(b.toString(), cs);
        } else {
            // Values that cannot be ordered count as equal.
            const QPartialOrdering order = QVariant::compare(a, b);
            result = order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
        }
        return descending ? -result : result;
    };
    // The stable sort keeps records with equal keys in append order.
    std::stable_sort(order_.begin(), order_.end(), [&](int left, int right) {
        for (int column : columns) {
            const int c = compare(records_[static_cast<size_t>(left)][column],
                                  records_[static_cast<size_t>(right)][column]);
            if (c != 0) return c < 0;
        }
        return false;
    });
}

int QueryDataSet::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !active_ ? 0 : static_cast<int>(records_.size());
}

int QueryDataSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fieldNames_.size());
}

QVariant QueryDataSet::data(const QModelIndex& index, int role) const {
    // checkIndex rejects indexes of other models or out of range.
    if (!index.isValid() || !checkIndex(index) || role != Qt::DisplayRole) return {};
    return Value(index.row(), index.column());
}

QVariant QueryDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= fieldNames_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return fieldNames_[section];
}
