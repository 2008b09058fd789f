// The stored form of a scan job's record in the settings files: the long form of FilmSettings.dat
// (4404 bytes) and the short form of a multi-job settings body (4384 bytes, without the scan-size
// index and the four reserved words). Field by field; the record's pointers are never stored.
#pragma once
#include <afx.h>

#include "JobRecord.h"

enum class JobBlockForm { Short, Long };

constexpr UINT JobBlockBytes(JobBlockForm form) { return form == JobBlockForm::Long ? 4404u : 4384u; }

void WriteJobBlock(CArchive& ar, const JobRecord& record, JobBlockForm form);
// Reads the block's fields into the record; the fields that are not stored are left as they were.
// An archive that ends early throws its end-of-file exception.
void ReadJobBlock(CArchive& ar, JobRecord& record, JobBlockForm form);
