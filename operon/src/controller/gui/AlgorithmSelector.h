#pragma once
// The FM synthesizer's algorithm files and their selector. An algorithm is a
// small XML file ("<name>.alg"): a "rootnode" with "dest" elements (0 the
// output, 1..6 the operators), each holding the "src" operators (1..6) that
// feed it. The factory set lies in the read-only resources
// ("algorithms/Factory"), the user's in the per-user data folder
// ("algorithms/User"); nothing here writes a file. The selector lists both,
// loads the chosen one into the algorithm data parameter (the 6-byte matrix
// the viewer shows), steps through the list with its previous and next
// buttons and follows the algorithm-number parameter. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {
class Button;
struct LocalPresetPopupMenu;
} // namespace Norvane::JuceNorvaneLib

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

inline constexpr int kAlgorithmOperators = 6;
inline constexpr size_t kAlgorithmMatrixBytes = 6;
// A larger file is refused before it is read.
inline constexpr uintmax_t kMaxAlgorithmFileBytes = 64 * 1024;
inline constexpr const char* kAlgorithmExtension = "alg";

using AlgorithmMatrix = std::array<uint8_t, kAlgorithmMatrixBytes>;

struct AlgorithmEntry {
    std::string mName;
    bool mUser = false;
};

// What reading one file gave.
struct AlgorithmFileResult {
    enum class Status {
        kOk,
        // Not a regular file.
        kNotAFile,
        // Unreadable, empty, or without "rootnode".
        kNoRoot,
        // A "dest" or "src" without "id": abandoned without a message.
        kMissingId,
        // Malformed XML, a bad id, an id outside the matrix, a file too large.
        kError,
    };
    Status mStatus = Status::kError;
    AlgorithmMatrix mMatrix{};
    std::string mMessage;
};

// Reads one algorithm file; never throws.
AlgorithmFileResult ReadAlgorithmFile(const std::string& path);
// The matrix of a parsed document (throws std::exception on a bad or
// out-of-range id; kMissingId is reported through missingId).
AlgorithmMatrix MatrixFromDocument(const UI::XmlNode* root, bool& missingId);
// Regular files "<name>.alg" of a folder (names without the extension),
// in directory order; nothing for a missing folder.
std::vector<std::string> ListAlgorithmNames(const std::string& folder);

class AlgorithmSelector : public UI::SmartComponent, public UI::IViewControlled, public UI::ISmartComponentListener {
  public:
    static constexpr const char* kElementName = "algorithm-selector";
    static constexpr const char* kListButton = " List Button";
    static constexpr const char* kPreviousButton = " Previous Button";
    static constexpr const char* kNextButton = " Next Button";
    static constexpr const char* kSaveAsText = "Save As";

    // ids[0] the algorithm number (discrete), ids[1] the algorithm data.
    // Fewer than two ids throw CException.
    AlgorithmSelector(const std::string& name, UI::IParameterControllerGenerator* generator,
                      const std::vector<uint32_t>& ids);
    ~AlgorithmSelector() override;

    // Reads the node's parameters; the folders are the resources'
    // "algorithms/Factory" and the product data folder's "algorithms/User".
    static AlgorithmSelector* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    // Throws CException "Failed to load algorithm" without a factory algorithm.
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(UI::SmartComponent* component) override;

    void SetAlgorithmFolders(const std::string& factoryFolder, const std::string& userFolder);
    // Rebuilds the list; true when at least one factory algorithm was found.
    bool ReloadAlgorithmList();
    void AddAlgorithmEntry(const std::string& name, bool user);
    void LoadAlgorithm(const AlgorithmEntry& entry, int index);

    void ShowMenu();
    void StepPrevious() { Step(-1); }
    void StepNext() { Step(+1); }

    const std::vector<AlgorithmEntry>& GetEntries() const { return mEntries; }
    const std::string& GetCurrentName() const { return mCurrentName; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    const std::string& GetFactoryFolder() const { return mFactoryFolder; }
    const std::string& GetUserFolder() const { return mUserFolder; }
    JuceNorvaneLib::Button* GetListButton() const;

  private:
    void Step(int direction);
    void OnMenuChoice(int choice, size_t entryCount);

    JuceNorvaneLib::WatchedPointer<UI::SmartComponent> mListButton;
    JuceNorvaneLib::WatchedPointer<UI::SmartComponent> mPreviousButton;
    JuceNorvaneLib::WatchedPointer<UI::SmartComponent> mNextButton;
    std::string mCurrentName;
    int mCurrentIndex = -1;
    float mMenuItemScale = 1.0f;
    uint32_t mNumberId = UI::kNoParamId;
    uint32_t mDataId = UI::kNoParamId;
    std::vector<AlgorithmEntry> mEntries;
    std::string mFactoryFolder;
    std::string mUserFolder;
};

} // namespace Norvane::Operon
