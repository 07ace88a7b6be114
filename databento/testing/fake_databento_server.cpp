#include "databento/testing/fake_databento_server.hpp"

#include <memory>
#include <utility>

namespace kestrune {
namespace {

FakeRequest fake_request(const httplib::Request& request) {
  FakeRequest fake{
      request.method, request.path, request.get_header_value("Authorization"), request.body, {}};
  if (request.get_header_value("Content-Type") == "application/x-www-form-urlencoded") {
    httplib::Params params;
    httplib::detail::parse_query_text(request.body, params);
    for (auto& [name, value] : params) fake.form.emplace(name, value);
  }
  return fake;
}

void send(const FakeAnswer& answer, httplib::Response& response) {
  response.status = answer.status;
  if (!answer.cut_connection) {
    response.set_content(answer.body, answer.content_type.c_str());
    return;
  }
  // Half the body, then the connection closes short of the announced length.
  auto body = std::make_shared<std::string>(answer.body);
  response.set_content_provider(body->size(), answer.content_type.c_str(),
                                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  if (offset > 0) return false;
                                  sink.write(body->data(), body->size() / 2);
                                  return true;
                                });
}

}  // namespace

FakeDatabentoServer::FakeDatabentoServer(FakeDatabentoOptions options)
    : service_(std::make_unique<FakeDatabento>(std::move(options))) {
  const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    send(service_->answer(fake_request(request)), response);
  };
  server_.get(".*", handle);
  server_.post(".*", handle);
  server_.start();
  base_url_ = server_.url("");
}

}  // namespace kestrune
