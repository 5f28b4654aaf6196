#pragma once

// The upload and web-publishing endpoints of the test server:
//   uploadproductimage  parts "folder" (text) and "file" (with a file name)
//   uploaddocs          part "file" (with a file name)
//   saveweb             parts "type" and "id" (text)
// What arrives is stored in the request's database (tables test_uploads and
// test_web_publish of the demo), byte for byte, so tests and the demo can see
// it. Text values arrive in windows-1250 and are stored as text.

namespace borvik::testserver {

class ApiRegistry;

void registerUploadEndpoints(ApiRegistry& registry);

} // namespace borvik::testserver
