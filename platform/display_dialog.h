// The start-up display dialog's logic, apart from any widget toolkit: what the
// controls show, how they react, and the settings they close with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/gtk_dialog.h"
#include "platform/display_settings.h"
#include "platform/monitors.h"

namespace hs {

namespace dialog_text {
// The dialog's own texts (CP932).
inline constexpr char kCaption[] = "\x8BN\x93\xAE\x90\xDD\x92\xE8";  // 起動設定
inline constexpr char kOk[] = "OK";  // OK
inline constexpr char kCancel[] = "\x83L\x83\x83\x83\x93\x83Z\x83\x8B";  // キャンセル
inline constexpr char kSafeMode[] = "\x83Z\x81[\x83t\x83\x82\x81[\x83h";  // セーフモード
inline constexpr char kModeCaption[] = "\x89\xE6\x96\xCA\x83\x82\x81[\x83h";  // 画面モード
inline constexpr char kFullScreen[] = "\x83t\x83\x8B\x83X\x83N\x83\x8A\x81[\x83\x93";  // フルスクリーン
inline constexpr char kWindowMode[] = "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x83\x82\x81[\x83h";  // ウィンドウモード
inline constexpr char kDeviceCaption[] = "\x83t\x83\x8B\x83X\x83N\x83\x8A\x81[\x83\x93\x8E\x9E\x82\xC9\x8Eg\x97p\x82\xB7\x82\xE9\x83" "f\x83o\x83" "C\x83X";  // フルスクリーン時に使用するデバイス
inline constexpr char kWindowSizeCaption[] = "\x83" "E\x83" "B\x83\x93\x83h\x83" "E\x83T\x83" "C\x83Y";  // ウィンドウサイズ
inline constexpr char kPixels[] = " \x83s\x83N\x83Z\x83\x8B";  // ピクセル
inline constexpr char kAspectCaption[] = "\x83" "A\x83X\x83y\x83N\x83g\x94\xE4\x82\xAA\x88\xD9\x82\xC8\x82\xE9\x8F\xEA\x8D\x87\x82\xCC\x8Ag\x91\xE5\x8F\x88\x97\x9D";  // アスペクト比が異なる場合の拡大処理
inline constexpr char kAspectFull[] = "\x83t\x83\x8B";  // フル
inline constexpr char kAspectLetterbox[] = "\x83\x8C\x83^\x81[\x83{\x83" "b\x83N\x83X";  // レターボックス
inline constexpr char kAspectSideCut[] = "\x83T\x83" "C\x83h\x83J\x83" "b\x83g";  // サイドカット
inline constexpr char kAspectNone[] = "\x95\xE2\x90\xB3\x82\xC8\x82\xB5";  // 補正なし
inline constexpr char kPadCaption[] = "\x83Q\x81[\x83\x80\x83R\x83\x93\x83g\x83\x8D\x81[\x83\x89";  // ゲームコントローラ
inline constexpr char kPadNone[] = "\x8Eg\x97p\x82\xB5\x82\xC8\x82\xA2";  // 使用しない
inline constexpr char kPad1[] = "\x83L\x81[\x83" "A\x83T\x83" "C\x83\x93\x82P - [Xbox 360 Controller for Windows\x97p]";  // キーアサイン１ - [Xbox 360 Controller for Windows用]
inline constexpr char kPad2[] = "\x83L\x81[\x83" "A\x83T\x83" "C\x83\x93\x82Q - [X360c\x83" "f\x83t\x83H\x83\x8B\x83g\x90\xDD\x92\xE8\x97p]";  // キーアサイン２ - [X360cデフォルト設定用]
inline constexpr char kPad3[] = "\x83L\x81[\x83" "A\x83T\x83" "C\x83\x93\x82Q - [X360c\x83" "f\x83t\x83H\x83\x8B\x83g\x90\xDD\x92\xE8\x97p - \x90U\x93\xAE\x82\xA0\x82\xE8]";  // キーアサイン２ - [X360cデフォルト設定用 - 振動あり]
inline constexpr char kVSync[] = "VSYNC\x91\xD2\x82\xBF\x82\xB7\x82\xE9(\x8E\xE5\x83\x82\x83j\x83^\x82\xCC\x82\xDD\x97L\x8C\xF8)";  // VSYNC待ちする(主モニタのみ有効)
inline constexpr char kUseCv[] = "\x83\x5C\x83t\x83g\x83" "E\x83" "F\x83" "A\x82\xC5\x91S\x89\xE6\x96\xCA\x82\xD6\x8Ag\x91\xE5(32bitColor\x82\xCC\x82\xDD)";  // ソフトウェアで全画面へ拡大(32bitColorのみ)
inline constexpr char kDisableDialog[] = "\x82\xB1\x82\xCC\x83_\x83" "C\x83" "A\x83\x8D\x83O\x82\xF0\x8E\x9F\x89\xF1\x8BN\x93\xAE\x8E\x9E\x82\xC9\x95\x5C\x8E\xA6\x82\xB5\x82\xC8\x82\xA2";  // このダイアログを次回起動時に表示しない
inline constexpr char kScreenResolution[] = "\x89\xE6\x96\xCA\x89\xF0\x91\x9C\x93x : ";  // 画面解像度 :
inline constexpr char kInternalResolution[] = "\x93\xE0\x95\x94\x89\xF0\x91\x9C\x93x : ";  // 内部解像度 :
inline constexpr char kScreenCoords[] = "\x83X\x83N\x83\x8A\x81[\x83\x93\x8D\xC0\x95W : ";  // スクリーン座標 :
}  // namespace dialog_text

// The frame a window of the game's style adds around its client area. Linux
// has no way to ask before the window exists; these are typical decorations.
struct WindowFrame {
    int32_t left = 8, top = 31, right = 8, bottom = 8;
};

class StartupDialogModel {
public:
    StartupDialogModel(std::vector<MonitorInfo> monitors, WindowFrame frame = {});

    // Opening: repairs the stored choices and sets every control.
    void Open(const DisplaySettings& stored);
    // A new monitor: its information, the slider's range, the slider back to 0.
    void SelectMonitor(int32_t index);
    // The slider moved: clamped to its range; the size labels follow.
    void MoveSlider(int32_t position);
    // The values the controls stand for, as closing stores them.
    DisplaySettings Close() const;

    // The controls' state.
    int32_t monitor = 0;
    int32_t sliderMax = 0;  // range 0..sliderMax
    int32_t slider = 0;
    int32_t aspect = 0;
    int32_t pad = 0;
    bool fullScreen = false;
    bool vsync = true;
    bool useCv = false;
    bool disableDialog = false;
    std::string sizeLabel;    // 1007, CP932
    std::string ratioLabel;   // 1008
    std::string monitorInfo;  // 1011

    const std::vector<MonitorInfo>& monitors() const { return monitors_; }
    // Number of window-size steps whose framed window fits the work area (at least 1).
    int32_t StepsThatFit(int32_t monitorIndex) const;

    // The view's copy (UTF-8) and back.
    StartupDialogView ToView() const;
    void FromView(const StartupDialogView& view);

private:
    void UpdateSizeLabels();
    std::vector<MonitorInfo> monitors_;
    WindowFrame frame_;
};

// Greatest common divisor of two non-negative numbers (gcd(0, n) = n).
int32_t GreatestCommonDivisor(int32_t a, int32_t b);


}  // namespace hs
