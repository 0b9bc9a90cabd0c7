// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The channel table as the window shows it: sorted by any column and filtered by text, band, changed and empty
// channels, without moving a channel in the table itself. It also gives the cells their looks: a frequency to
// write in bold, an empty or unread channel and a stale label in grey italics, a write that did not take in red.
class ChannelFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // The band filter's choice for channels outside every band.
    static QString outsideBands() { return QStringLiteral("\x01outside"); }

    explicit ChannelFilter(QObject *parent = nullptr);

    // Case-insensitive, in the number, frequency, label, notes and band; empty: every channel.
    void setText(const QString &text);
    // A band's name, outsideBands(), or empty for every band.
    void setBand(const QString &band);
    void setChangedOnly(bool on);
    void setEmptyOnly(bool on);
    // No filter at all.
    void clear();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    QString m_band;
    bool m_changedOnly = false;
    bool m_emptyOnly = false;
};
