// TfmMain: the main form and the whole game state. Its operations live in the folder of their
// subsystem: the lifecycle and the loader here in game/, LoadImage and the geometry in chara/,
// RunScript and the commands in script/, the tick, composition and keys in play/.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "play/FrameComposer.h"
#include "shell/platform/Bitmap.h"
#include "shell/platform/Form.h"
#include "shell/platform/ImageList.h"
#include "shell/platform/IndexSet.h"
#include "shell/platform/Lists.h"

class ScriptObserver;
struct TokenList;
struct SavedState;

// A file that a command reads, as read: its bytes (shared: a host's history may keep them) and
// where it was found on disk.
struct StageFileBytes {
    std::shared_ptr<const std::string> bytes;
    std::string found;
};

// A sprite sheet that the Image command cut: its file (as the command gave it), its cell size, and
// the image list of its cells, which the characters that show it refer to.
struct SpriteSheet {
    std::string file;
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
    TImageList list;
    std::int64_t bytes = 0;  // what its cells take, counted toward TfmMain::SheetByteBudget
};

// A script: a list of lines, or none. A character owns its scripts; a run that is going through
// one holds it too, so that a handler that removes itself never frees the lines under its run.
using Script = std::shared_ptr<TStringList>;

class TfmMain : public TForm {
public:
    class TChara;
    class TVariable;

    enum class TMoveType : std::uint8_t { Key = 0, Stop = 1, Fall = 2, Horz = 3, Vert = 4, Random = 5 };

    explicit TfmMain(TApplication& app);
    ~TfmMain();

    // Components of the form resource.
    TImage imgMain;
    TTimer Timer;
    TImageList FMap;
    TPopupMenu PopMenu;
    TMenuItem mnpStart;

    // Game state.
    std::vector<std::unique_ptr<TChara>> FCharas;  // owns every character
    TChara* FPlayer = nullptr;                     // FCharas[1]
    TChara* FStart = nullptr;                      // FCharas[0]
    // The sprite sheets in the order they were cut; the form owns them for its whole life.
    std::vector<std::unique_ptr<SpriteSheet>> FImageLists;
    std::unique_ptr<TVariable> FVariable;
    std::unique_ptr<TBitmap> FDataMap;
    std::unique_ptr<TBitmap> FBuffer;
    bool FKeyLeft = false;
    bool FKeyRight = false;
    bool FKeyUp = false;
    bool FKeyDown = false;
    bool FShiftOn = false;

    // Lifecycle (game/).
    void FormShow();
    void mnpStartClick();
    void FormDestroy();
    void ClearCharas(std::vector<std::unique_ptr<TChara>>& list);
    // A new character appended to FCharas (the loader's only way to add one).
    TChara* AppendChara();
    void LoadStage(const std::string& stage);
    void imgMainMouseDown(TMouseButton button, TShiftState shift, int x, int y);

    // Script engine (script/).
    void RunScript(TChara* target, Script lines);

    // Sprite sheets and geometry (chara/).
    void LoadImage(TChara* chara, const std::string& file, std::int32_t w, std::int32_t h);
    std::int32_t CentreDistance2(const TChara& a, const TChara& b) const;
    // The centre of a character's sprite, from which contact distances are measured.
    struct TPoint {
        std::int32_t X;
        std::int32_t Y;
    };
    static TPoint CentreOf(const TChara& c);
    // The registry key of a sheet: "il:" + file + "," + cell width + "," + cell height.
    static std::string SheetKey(const std::string& file, std::int32_t w, std::int32_t h);
    // Cuts again the cached sprite sheets whose file changed(file) names, in place: the same lists
    // at the same indices, so nothing that refers to them changes. Every changed sheet is read
    // before any list is touched, so a sheet that fails to load leaves all of them as they were.
    // For the window's watch; the game itself never calls it.
    void RecutSheets(const std::function<bool(const std::string& file)>& changed);

    // Game loop (play/).
    void TimerTimer();

    // The picture the window shows: the last frame composed, in FBuffer's own memory (a host
    // paints it as it is, between ticks, and copies it only to keep it). Null before the first
    // frame and while frames are empty (no attribute map): a host shows white at the client size
    // then. A frame is never shown half composed: one that a tick cut short by an error, or a
    // buffer that a Data command resized, is not shown; the frame before stays in view. The
    // pointer and the pixels hold until the host's next call into the form; a host asks again
    // every time it paints.
    const TBitmap* ShownPicture() const;
    // Sizes FBuffer (the Data command); the frame in view stays in view until the next one.
    void SizeBuffer(int width, int height);
    // How frames are drawn: a per-frame choice, or always one way (for tests and benchmarks;
    // every way gives the same picture). LastFrameOrder is the way the last frame was drawn.
    FrameOrder ComposeOrder = FrameOrder::Auto;
    FrameOrder LastFrameOrder() const { return FLastOrder; }

    void FormKeyDown(std::uint16_t& Key, TShiftState Shift);
    void FormKeyUp(std::uint16_t& Key, TShiftState Shift);
    // The arrow keys held now, and letting go of them: a host calls this when its window loses
    // the keyboard, since a key released in another window is never seen.
    std::vector<std::uint16_t> HeldArrows() const;
    void ReleaseHeldArrows();
    // Whether a key event would run a Shift handler: a key down with Shift held would run OnShift,
    // a key up without Shift would run OnNoShift.
    bool ShiftHandlerWouldRun(bool keyDown) const;

    // The character at index i of FCharas; an index outside the list raises the list-index error.
    TChara* CharaAt(std::int64_t i) const;
    // The index of a character in FCharas, or none for a record that is no entry of it.
    std::optional<std::size_t> IndexOf(const TChara& c) const;
    // The index in FImageLists of the sheet whose image list this is, or none.
    std::optional<std::size_t> SheetIndexOf(const TImageList* list) const;

    // An optional observer told what each script line reaches (the stage checker, the watch, tests).
    ScriptObserver* Observer = nullptr;

    // Told the name (as the stage gave it) of every bitmap file that a command read: the window's
    // watch learns from it which files a stage uses. The game itself never reads it.
    std::function<void(const std::string& file)> OnBitmapFileLoaded;
    // A command read a bitmap file of that many bytes into picture: it counts toward the call's
    // work, and the subscriber above is told.
    void BitmapFileRead(const std::string& file, std::size_t bytes, const TBitmap& picture);
    // Where the bitmap files that commands name are read: the disk, unless a host serves them (a
    // host's history replays a run with exactly the bytes that run read, whatever the disk holds
    // by then). It raises EFOpenError as the disk does.
    std::function<StageFileBytes(const std::string& file)> ReadBitmapBytes;
    // Loads bmp from the bitmap file that a command names, through ReadBitmapBytes, and counts it
    // as BitmapFileRead does.
    void LoadBitmap(TBitmap& bmp, const std::string& file);

    // The whole game state as it stands between two host calls (game/SavedState.cpp), and going
    // back to it, for stepping back in time. A state shares with since, an earlier state of the
    // same run, whatever did not change in between. frameFromState: the frame in view was composed
    // from this very state (the call before was a tick that drew it), so that a restore draws it
    // again instead of keeping its pixels.
    std::shared_ptr<const SavedState> SaveState(const SavedState* since, bool frameFromState) const;
    // The sprite sheets cut after the state was saved are dropped; a replay cuts them again.
    void RestoreState(const SavedState& state);
    // Off, a tick keeps the bookkeeping of its frame (FrameCount, which frame is in view) but draws
    // no pixel: for a replay that shows only the frame it ends on. FrameStale: the frame in view
    // was not drawn.
    bool DrawFrames = true;
    bool FrameStale() const { return FFrameStale; }
    // Counts the changes of FMap and FDataMap (the Back and Data commands): saved states share
    // the two pictures while it stays the same.
    std::uint64_t SceneVersion = 0;

    // The work one call of the form from its host (a load, a tick, a key event) may do before it
    // ends with an error (kMaxCallWork), all its script runs together.
    std::int64_t CallWorkLimit;
    // The bytes that all cut sprite sheets may take together (kMaxSheetBytes); the cut that would
    // pass it raises EOutOfMemory.
    std::int64_t SheetByteBudget;
    // The blocks a stage may have (kMaxBlocks); the tag line of one more raises EOutOfMemory.
    std::size_t BlockLimit;
    // The work the host's current (or last) call has done so far.
    std::int64_t CallWork() const { return FCallWork; }
    // The bytes the cut sprite sheets take now.
    std::int64_t SheetBytes() const { return FSheetBytes; }

    // Ticks run so far (for the dump and the tools; the game itself never reads it).
    std::int64_t TickCount = 0;
    // Frames put into imgMain so far (for the tools that collect frames; the game never reads it).
    std::int64_t FrameCount = 0;

private:
    void Tick();
    void ComposeFrame();
    // Draws the frame of FDrawList and the player into FBuffer.
    void DrawFrame();
    // A call from the host begins: its work is counted from nothing.
    void BeginCall();
    // Work beyond the lines' own, toward the call's bound (cutting a sheet).
    void AddWork(std::int64_t units) { FCallWork += units; }

    IndexSet FVisible;                 // the indices of FCharas whose Visible is set
    std::vector<TChara*> FDrawList;    // the tick's draw list, kept to reuse its memory
    std::vector<PlacedImage> FLayers;  // the frame's sprites, likewise
    FrameComposer FComposer;
    FrameOrder FLastOrder = FrameOrder::BackToFront;
    bool FFrameShown = false;              // FBuffer holds the last finished frame
    bool FFrameStale = false;              // the frame in view was not drawn (DrawFrames off)
    std::unique_ptr<TBitmap> FHeldFrame;   // the frame in view while FBuffer was resized under it

    int FCallDepth = 0;  // nesting of RunScript through block calls
    std::int64_t FCallWork = 0;  // work done so far in the host's current call
    std::int64_t FSheetBytes = 0;  // what the cut sheets take together
    std::unordered_map<const TImageList*, std::size_t> FSheetIndex;  // image list -> its index in FImageLists
    // The innermost block call under way: its name and the line that called it (for the report
    // of a run that does too much work).
    std::string_view FRunningBlock;
    int FRunningBlockLine = 0;
    std::vector<std::unique_ptr<TokenList>> FTokenLists;  // RunScript's, one a nesting level

    bool FDestroyed = false;
};

// The stage's fixed name.
inline constexpr const char* kStageName = "Stage4";
