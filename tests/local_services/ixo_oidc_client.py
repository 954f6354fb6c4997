#!/usr/bin/env python3
"""The product's sign-in against the local identity provider, as the client
does it: an authorization code with PKCE through the login page, then the
token endpoint.
  ixo_oidc_client.py sign-in CA PORT LOGIN   prints the token answer (JSON)
  ixo_oidc_client.py refresh CA PORT TOKEN   prints the refresh's answer"""
import base64
import hashlib
import http.client
import json
import os
import ssl
import sys
import urllib.parse

CLIENT_ID = "Qm7tWv3LkX9pRz2HnY6bJc8DsG4eUa5M"
APP_ID = "app.ixobrowser.Mac"


def request(ctx, port, method, path, body=None, cookies=None):
    conn = http.client.HTTPSConnection("127.0.0.1", port, context=ctx)
    headers = {}
    if body is not None:
        headers["Content-Type"] = "application/x-www-form-urlencoded"
        body = urllib.parse.urlencode(body)
    if cookies:
        headers["Cookie"] = "; ".join(f"{k}={v}" for k, v in cookies.items())
    conn.request(method, path, body=body, headers=headers)
    answer = conn.getresponse()
    text = answer.read()
    for name, value in answer.getheaders():
        if name.lower() == "set-cookie" and cookies is not None:
            k, _, v = value.split(";")[0].partition("=")
            cookies[k] = v
    return answer.status, answer.getheader("Location"), text


def token(ctx, port, form):
    status, _, text = request(ctx, port, "POST", "/oauth/token", dict(form, client_id=CLIENT_ID))
    if status != 200:
        sys.exit(f"token endpoint answered {status}: {text.decode()}")
    print(text.decode())


def sign_in(ctx, port, login):
    redirect = f"{APP_ID}://127.0.0.1:{port}/macos/{APP_ID}/callback"
    verifier = base64.urlsafe_b64encode(os.urandom(32)).rstrip(b"=").decode()
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
    query = urllib.parse.urlencode({
        "client_id": CLIENT_ID, "response_type": "code", "redirect_uri": redirect,
        "scope": "openid profile email offline_access", "code_challenge": challenge,
        "code_challenge_method": "S256", "state": "s"})
    cookies = {}
    location = "/authorize?" + query
    method, body = "GET", None
    for _ in range(10):
        status, location_next, text = request(ctx, port, method, location, body, cookies)
        if location_next and location_next.lower().startswith(APP_ID.lower() + ":"):
            code = urllib.parse.parse_qs(urllib.parse.urlsplit(location_next).query)["code"][0]
            return token(ctx, port, {"grant_type": "authorization_code", "code": code,
                                     "redirect_uri": redirect, "code_verifier": verifier})
        if status == 200 and location.startswith("/interaction/"):
            location += "/login"
            method, body = "POST", {"login": login, "password": "secret"}
            continue
        if not location_next:
            sys.exit(f"sign-in stopped at {location}: {status} {text[:200]!r}")
        location = urllib.parse.urlsplit(location_next)._replace(scheme="", netloc="").geturl()
        method, body = "GET", None
    sys.exit("sign-in went round in circles")


def main():
    command, ca, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    ctx = ssl.create_default_context(cafile=ca)
    if command == "sign-in":
        sign_in(ctx, port, sys.argv[4])
    else:
        token(ctx, port, {"grant_type": "refresh_token", "refresh_token": sys.argv[4]})


main()
