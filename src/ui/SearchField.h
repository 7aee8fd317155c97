#pragma once

#include <QWidget>

class QLineEdit;

namespace bastovin::ui {

class SymbolButton;
class SymbolView;

// A search field on a capsule: a magnifying glass, a frameless text field of a fixed width
// with its placeholder, and a clear button while there is text.
class SearchField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
public:
    SearchField(const QString& placeholder, int fieldWidth, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The capsule's fill: the text colour at this opacity.
    void setFillOpacity(qreal opacity);
    QLineEdit* lineEdit() const { return edit_; }

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    SymbolButton* clear_;
    qreal fillOpacity_ = 0.06;
};

} // namespace bastovin::ui
