#pragma once
// The sort drop-down (frmMenuSort): a small frameless window that slides out
// under the list's sort button while it fades in, and back while it fades out.
// Each of its four lines sorts the case list by one key in the direction opposite
// to the current one, marks itself with an arrow, closes the drop-down and reloads
// the list.
//
// Its opacity is its state: 0 closed, 255 open, anything between a fade on its way
// (which counts as open: a toggle then closes it from where it stands). The slide
// and the fade run as one animation, so that neither cancels the other. Closed, the
// window is also hidden, so that an invisible window never takes the mouse.

#include <QWidget>

class QButtonGroup;
class QLabel;
class QToolButton;
class QVariantAnimation;

class TfrmMenuSort : public QWidget {
    Q_OBJECT
public:
    // A stay-on-top window over `owner`'s monitor, centred on it, fully transparent.
    explicit TfrmMenuSort(QWidget* owner);
    ~TfrmMenuSort() override;

    QLabel* imgBG() const { return m_pointer; }
    QWidget* pnlHolder() const { return m_holder; }
    QToolButton* btnOrderByNumber() const { return m_buttons[0]; }
    QToolButton* btnOrderByFIO() const { return m_buttons[1]; }
    QToolButton* btnOrderByOUFIO() const { return m_buttons[2]; }
    QToolButton* btnOrderByDNFIO() const { return m_buttons[3]; }
    // The four lines, by sort kind (their tags 0 to 3).
    QToolButton* orderButton(int kind) const { return m_buttons[kind]; }

    // Slides the top to `top` and fades to `alpha` together (300 ms, quadratic
    // ease-in), stopping a slide and fade still running where they stand.
    void slideAndFade(int top, int alpha);
    bool isAnimating() const;

    // Cuts the window to what it shows, the grey panel and the opaque pixels of the
    // pointer picture, so that it keeps its shape also where the desktop draws no
    // translucent windows.
    void fitShapeToPicture();

    // The mouse left pnlHolder: closes the drop-down once the pointer is outside
    // the whole window (the pointer strip on top counts as inside).
    void pnlHolderMouseLeave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_pointer;
    QWidget* m_holder;
    QToolButton* m_buttons[4];
    QButtonGroup* m_group;
    QVariantAnimation* m_animation = nullptr;
};

// The one drop-down, made after login by CreateSortMenu; nullptr before.
extern TfrmMenuSort* frmMenuSort;

// Makes frmMenuSort over frmMain (the start-up calls it once after login).
void CreateSortMenu();
// The pointer picture into imgBG.
void MenuSortCreate();

// Latches a button down (its group := its own tag, so a button of tag 0 cannot
// stay down) or releases it.
void SetButtonDown(QToolButton* button, bool down);

// Opens a closed drop-down under btnSort, latching the button; closes an open one
// (also one half-way through a fade), releasing it.
void ToggleSortMenu();
// Sort kind 0 to 3 (number; name; bite area and name; attack date and name):
// OrderBy toggled onto the kind's template, the arrow on that line alone; any
// other kind changes neither. Then closes the drop-down and reloads the list.
void SortListBy(int kind);
// "sort_up" on the button when OrderBy ends in " ASC", else "sort_down".
void SetSortArrow(QToolButton* button);
