#pragma once

#include <vcl/Classes.h>
#include <vcl/Export.h>
#include <vcl/FlagSet.h>
#include <vcl/TextEncoding.h>

#include <string>

namespace vcl {

enum TOpenOption { ofOverwritePrompt };

using TOpenOptions = TFlagSet<TOpenOption>;

// The toolkit's own file dialog for choosing a file name, which need not exist yet.
class TEXTCONSOLEKIT_EXPORT TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);

    const TClassInfo& ClassInfo() const override;
    static const TClassInfo& StaticClassInfo();

    // The dialog's caption; empty for the toolkit's default.
    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // How the title's bytes map to characters. The default is teLatin1.
    TTextEncoding TextEncoding() const { return FTextEncoding; }
    void SetTextEncoding(TTextEncoding Value) { FTextEncoding = Value; }
    // The chosen file, in the file system's encoding; the dialog starts from it.
    std::string FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    // With ofOverwritePrompt the user confirms choosing a file that exists. The default is
    // the empty set.
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }

    // Runs the dialog modally over the whole application. True, with FileName set, when the
    // user confirmed a file; false when they cancelled or this component was destroyed
    // meanwhile.
    bool Execute();

private:
    std::string FTitle;
    std::string FFileName;
    TOpenOptions FOptions;
    TTextEncoding FTextEncoding = teLatin1;
};

} // namespace vcl
