; The Windows installer: Ostravel.exe and its licences under Program Files, a Start
; menu entry, and an entry in "Apps & features" whose uninstaller removes exactly what
; was installed. The user's presets, backups and library under %APPDATA%\KIV are never
; touched by either.
;
;     makensis -DPACKAGE=<folder with Ostravel.exe and licences/> -DICON=<the program's .ico>
;              -DOUTFILE=<setup.exe> -DVERSION=<a.b.c.d> Ostravel.nsi

; A 64-bit installer for a 64-bit program: it needs no 32-bit subsystem (nor does Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostravel"

Name "Ostravel"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Ostravel"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Ostravel"
VIAddVersionKey "CompanyName" "KIV"
VIAddVersionKey "FileDescription" "Ostravel editor setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "KIV"

BrandingText "Ostravel ${VERSION}"

; No "Run Ostravel" at the end: started from here it would run as the administrator
; the installer asked to be, and keep that user's files, not the guitarist's.
!define MUI_ABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Ostravel"
    SetOutPath "$INSTDIR"
    File "${PACKAGE}/Ostravel.exe"
    SetOutPath "$INSTDIR\licences"
    File "${PACKAGE}/licences/*.txt"
    SetOutPath "$INSTDIR"

    WriteUninstaller "$INSTDIR\Uninstall Ostravel.exe"
    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\Ostravel.lnk" "$INSTDIR\Ostravel.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Ostravel"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "KIV"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Ostravel.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall Ostravel.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall Ostravel.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a folder chosen by the user may hold other things.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Ostravel.lnk"
    Delete "$INSTDIR\Ostravel.exe"
    Delete "$INSTDIR\licences\*.txt"
    RMDir "$INSTDIR\licences"
    Delete "$INSTDIR\Uninstall Ostravel.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
