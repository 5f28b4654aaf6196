#pragma once

#include <QString>

// Where a save dialog for an exported file opens, shared by every export so
// that the person finds the folder they chose last: that folder (this
// session), else their documents, else their home folder; never the program's
// own folder (the process's current folder), where a bare name would land.
// GUI thread only.
QString SaveFolder();
// The folder of a file the person chose becomes the next dialog's folder.
void RememberSaveFolder(const QString& ChosenFile);
// A title as a file name: what a file name may not hold becomes "_", no
// leading dots.
QString FileNameOf(const QString& Title);
