#!/usr/bin/env python3
"""Players for tools/bench/server_cluster.sh, made through a running volley-server.

  server_cluster_players.py PORT CA_FILE COUNT           -> a Lua table of {path, token} on standard output
  server_cluster_players.py --compare PORT_A PORT_B CA_FILE COUNT
                                                         -> exits 1 unless both nodes answer every record the same
"""
import http.client
import json
import ssl
import sys


def connect(port, ca):
    context = ssl.create_default_context(cafile=ca)
    return http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=10)


def call(connection, method, path, token=None):
    headers = {"Authorization": "Bearer " + token} if token else {}
    connection.request(method, path, headers=headers)
    answer = connection.getresponse()
    body = answer.read()
    if answer.status != 200:
        raise SystemExit(f"{method} {path}: {answer.status} {body[:200]!r}")
    return json.loads(body)["ReturnValue"]


def player(connection, i):
    pid = f"bench_{i}"
    token = call(connection, "GET", f"/jwttoken/K815/{pid}")
    record = json.loads(call(connection, "GET", f"/user/K815/{pid}/null/1/bench", token))
    return pid, token, record


def make(port, ca, count):
    connection = connect(port, ca)
    print("return {")
    for i in range(count):
        pid, token, record = player(connection, i)
        print(f'  {{ path = "/user/K815/{pid}/{record["UserIndex"]}", token = "{token}" }},')
    print("}")


def compare(port_a, port_b, ca, count):
    a, b = connect(port_a, ca), connect(port_b, ca)
    differ = 0
    for i in range(count):
        _, _, first = player(a, i)
        _, _, second = player(b, i)
        if first != second:
            differ += 1
    print(f"records read through both nodes: {count}, different: {differ}")
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    if sys.argv[1] == "--compare":
        compare(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5]))
    else:
        make(int(sys.argv[1]), sys.argv[2], int(sys.argv[3]))
